// kestralune-cli burn: records a layout on a recorder, started as the recording setup's OK
// starts it.
#pragma once

#include "app/cli/cli.h"

namespace kl {

CliCommand BurnCommand();

}  // namespace kl
