// divirave-host: plays the ERP host's part. It loads libDivirAve.so from
// beside itself and calls one export by name with the arguments given on the
// command line, as the ERP does when a user starts a function.

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

#include "host/Exports.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
        "usage: divirave-host <export> <arguments>\n"
        "  ShowImpoInternetFormX|ShowClientiWebFormX|ShowZerodoDidFormX <user> <window id>\n"
        "  ImportOrdiniWebE|ImportCorrispettiviWebE <user>\n"
        "  ImportOrdiniWebESingolo <user> <order key> <start dd/mm/yyyy hh:nn:ss>\n"
        "  AcquisisciOrderE <user> <line>   RiacquisisciOrderE <user> <session> <line>\n"
        "  ScaricaImpegnaOrdiniFFW\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    QApplication app(argc, argv);
    const std::string name = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    auto arg = [&](size_t i) { return i < args.size() ? std::stoi(args[i]) : 0; };

    const QString library = QCoreApplication::applicationDirPath() + "/libDivirAve.so";
    void* module = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "divirave-host: %s\n", dlerror());
        return 1;
    }
    void* entry = dlsym(module, name.c_str());
    if (!entry) {
        std::fprintf(stderr, "divirave-host: no export %s\n", name.c_str());
        return 2;
    }

    std::vector<char> buffer(DIVIRAVE_RESULT_BUFFER_SIZE, 0);
    int32_t result = 0;
    bool form = false;
    if (name == "ScaricaImpegnaOrdiniFFW") {
        result = reinterpret_cast<decltype(&ScaricaImpegnaOrdiniFFW)>(entry)(arg(0));
    } else if (name == "ImportOrdiniWebE" || name == "ImportCorrispettiviWebE") {
        result = reinterpret_cast<decltype(&ImportOrdiniWebE)>(entry)(arg(0), buffer.data());
    } else if (name == "ShowImpoInternetFormX" || name == "ShowClientiWebFormX" || name == "ShowZerodoDidFormX") {
        result = reinterpret_cast<decltype(&ShowImpoInternetFormX)>(entry)(arg(0), arg(1));
        form = true;
    } else {
        return Usage();
    }

    std::printf("%s returned %d\n", name.c_str(), result);
    if (buffer[0])
        std::printf("result text: %s\n", buffer.data());
    std::fflush(stdout);
    if (form && !QApplication::topLevelWidgets().isEmpty()) {
        app.setQuitOnLastWindowClosed(true);
        return app.exec();
    }
    return 0;
}
