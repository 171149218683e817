#include "Kit/Base/KResource.h"

void KResource::shutdown() {}
