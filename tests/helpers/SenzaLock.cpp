// Runs a command with an empty folder mounted at a path by a file system
// that refuses every lock (flock and fcntl alike: "No locks available"), as
// some network file systems do. The folder takes files a program creates
// (kept as names only, empty) and lists none. Needs the right to mount, and
// a mount namespace of the command's own (unshare -m), so that the folder
// goes with the command however it ends.
//   senza-lock <folder> <command> [arguments...]    exit status: the command's
#include <linux/fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <vector>

namespace {

int device = -1;
std::map<std::string, uint64_t> files; // name: node
uint64_t nextNode = 2;

void Reply(uint64_t unique, int error, const void* payload = nullptr, size_t size = 0)
{
    std::vector<char> message(sizeof(fuse_out_header) + size);
    fuse_out_header header {};
    header.len = uint32_t(message.size());
    header.error = -error;
    header.unique = unique;
    std::memcpy(message.data(), &header, sizeof header);
    if (size)
        std::memcpy(message.data() + sizeof header, payload, size);
    if (write(device, message.data(), message.size()) < 0 && errno != ENOENT)
        std::perror("senza-lock: reply");
}

fuse_attr Attributes(uint64_t node)
{
    fuse_attr attr {};
    attr.ino = node;
    attr.mode = node == FUSE_ROOT_ID ? (S_IFDIR | 0777) : (S_IFREG | 0666);
    attr.nlink = node == FUSE_ROOT_ID ? 2 : 1;
    attr.blksize = 4096;
    return attr;
}

fuse_entry_out Entry(uint64_t node)
{
    fuse_entry_out entry {};
    entry.nodeid = node;
    entry.attr = Attributes(node);
    return entry;
}

void Serve(const char* request)
{
    const auto* in = reinterpret_cast<const fuse_in_header*>(request);
    const char* body = request + sizeof(fuse_in_header);
    switch (in->opcode) {
    case FUSE_INIT: {
        fuse_init_out out {};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = FUSE_KERNEL_MINOR_VERSION;
        out.max_readahead = 65536;
        // The kernel hands the locks to this file system, which refuses them.
        out.flags = FUSE_POSIX_LOCKS | FUSE_FLOCK_LOCKS;
        out.max_write = 65536;
        Reply(in->unique, 0, &out, sizeof out);
        return;
    }
    case FUSE_LOOKUP: {
        const auto file = files.find(body);
        if (in->nodeid != FUSE_ROOT_ID || file == files.end())
            return Reply(in->unique, ENOENT);
        const fuse_entry_out entry = Entry(file->second);
        return Reply(in->unique, 0, &entry, sizeof entry);
    }
    case FUSE_GETATTR:
    case FUSE_SETATTR: {
        fuse_attr_out out {};
        out.attr = Attributes(in->nodeid);
        return Reply(in->unique, 0, &out, sizeof out);
    }
    case FUSE_CREATE: {
        const std::string name = body + sizeof(fuse_create_in);
        if (!files.count(name))
            files[name] = nextNode++;
        struct {
            fuse_entry_out entry;
            fuse_open_out open;
        } out {Entry(files[name]), {}};
        return Reply(in->unique, 0, &out, sizeof out);
    }
    case FUSE_OPEN:
    case FUSE_OPENDIR: {
        const fuse_open_out out {};
        return Reply(in->unique, 0, &out, sizeof out);
    }
    case FUSE_UNLINK:
        return Reply(in->unique, files.erase(body) ? 0 : ENOENT);
    case FUSE_READDIR:
    case FUSE_READ:
    case FUSE_RELEASE:
    case FUSE_RELEASEDIR:
    case FUSE_FLUSH:
    case FUSE_FSYNC:
    case FUSE_ACCESS:
    case FUSE_DESTROY:
        return Reply(in->unique, 0);
    case FUSE_GETLK:
    case FUSE_SETLK:
    case FUSE_SETLKW:
        return Reply(in->unique, ENOLCK);
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET:
    case FUSE_INTERRUPT:
        return; // answered by no one
    default:
        return Reply(in->unique, ENOSYS);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: senza-lock <folder> <command> [arguments...]\n");
        return 2;
    }
    device = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) {
        std::perror("senza-lock: /dev/fuse");
        return 2;
    }
    const std::string options = "fd=" + std::to_string(device) + ",rootmode=40000,user_id=" + std::to_string(getuid())
        + ",group_id=" + std::to_string(getgid());
    if (mount("senza-lock", argv[1], "fuse.senza-lock", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        std::perror("senza-lock: mount");
        return 2;
    }
    const pid_t command = fork();
    if (command == 0) {
        execvp(argv[2], argv + 2);
        std::perror("senza-lock: command");
        _exit(127);
    }
    std::vector<char> request(FUSE_MIN_READ_BUFFER + 65536);
    int status = 0;
    while (waitpid(command, &status, WNOHANG) == 0) {
        pollfd ready {device, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        const ssize_t got = read(device, request.data(), request.size());
        if (got >= ssize_t(sizeof(fuse_in_header)))
            Serve(request.data());
        else if (got < 0 && errno != EINTR && errno != EAGAIN && errno != ENOENT)
            break;
    }
    umount2(argv[1], MNT_DETACH);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
