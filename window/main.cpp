// Зелумбар: renames a batch of files in one folder.
#include "window/app_main.h"
#include "window/graphical_session.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (!GraphicalSessionReachable(argc, argv)) {
        std::fputs(kNoGraphicalSessionText, stderr);
        return 1;
    }
    return AppMain(argc, argv);
}
