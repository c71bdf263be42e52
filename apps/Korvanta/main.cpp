#include "core/startup.h"
#include "platform/guard.h"

int main(int argc, char *argv[])
{
    platform::GuardedApplication app(argc, argv);
    return core::runKorvanta(app);
}
