// The host program RigHost: everything happens in programEntry.
#include "startup/righost_hostmain.h"

int main(int argc, char* argv[])
{
    return righost::programEntry(argc, argv);
}
