// Зелумбар: renames a batch of files in one folder.
#include "app_main.h"

int main(int argc, char** argv) {
    return AppMain(argc, argv);
}
