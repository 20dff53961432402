// Process entry: everything the program does from start to exit is StartUp::run's sequence.
#include "app/core/StartUp.h"

int main(int argc, char** argv)
{
    return StartUp::run(argc, argv);
}
