#include "rules/setupcheck_modelproxy.h"

SetupCheckModelProxy::SetupCheckModelProxy() = default;

SetupCheckModelProxy::~SetupCheckModelProxy() = default;
