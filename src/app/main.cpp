/*
 * Hands the command line to runApp and returns its result as the exit code.
 */
#include "app/AppStartup.h"

int main(int argc, char* argv[])
{
    return runApp(argc, argv);
}
