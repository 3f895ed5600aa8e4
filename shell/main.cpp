// The program's entry: the framework runs the one application object.
#include "framework/qt/WinMain.h"
#include "shell/lobu.h"

int main(int argc, char** argv) {
    return AfxWinMain(theApp, argc, argv);
}
