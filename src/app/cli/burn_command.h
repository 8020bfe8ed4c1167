// kestralune-cli burn: records a layout on a recorder, as the recording setup's OK does it.
#pragma once

#include "app/cli/cli.h"

namespace kl {

CliCommand BurnCommand();

}  // namespace kl
