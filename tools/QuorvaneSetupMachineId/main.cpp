// QuorvaneSetupMachineId: gives the machine its lasting identifier in the
// file-backed registry ($QUORVANE_REGISTRY_ROOT, else the system's root).
// The command line is ignored; the result is the exit code: 0 stored or
// kept, 1 not stored.

#include "MachineId.h"

int main(int, char**)
{
    const kren::platform::gnulinux::Registry registry;
    return vosk::tools::machineid::ensureMachineId(registry) ? 0 : 1;
}
