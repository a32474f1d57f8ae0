// A host without an application object of its own and without Qt: loads
// libDivirAve.so from beside itself and calls one export by name, as an ERP
// process started by a scheduler does.
//     bare-host ImportOrdiniWebE|ImportCorrispettiviWebE <user>
//     bare-host ShowImpoInternetFormX|ShowClientiWebFormX|ShowZerodoDidFormX <user> <window id>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

#include "host/Exports.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    std::string library(self);
    library = library.substr(0, library.rfind('/') + 1) + "libDivirAve.so";
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "bare-host: %s\n", dlerror());
        return 1;
    }
    void* entry = dlsym(module, argv[1]);
    if (!entry)
        return 2;
    int32_t result = 0;
    static char buffer[DIVIRAVE_RESULT_BUFFER_SIZE];
    if (std::strncmp(argv[1], "Show", 4) == 0)
        result = reinterpret_cast<decltype(&ShowImpoInternetFormX)>(entry)(std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 0);
    else
        result = reinterpret_cast<decltype(&ImportOrdiniWebE)>(entry)(std::atoi(argv[2]), buffer);
    std::printf("%s returned %d\n", argv[1], int(result));
    if (buffer[0])
        std::printf("result text: %s\n", buffer);
    return 0;
}
