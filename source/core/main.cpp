#include "core/DisplayMain.h"

int main(int argc, char** argv)
{
    return RunDisplay(argc, argv);
}
