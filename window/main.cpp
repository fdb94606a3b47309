// Зелумбар: renames a batch of files in one folder.
#include "window/app_main.h"

int main(int argc, char** argv) {
    return AppMain(argc, argv);
}
