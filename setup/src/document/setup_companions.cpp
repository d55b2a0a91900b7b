#include "document/setup_companions.h"

SetupCompanionFactories& setupCompanionFactories()
{
    static SetupCompanionFactories factories;
    return factories;
}
