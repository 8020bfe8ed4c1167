// INQUIRY: who the emulated drive says it is.
#pragma once

#include "scsi/scsi_transport.h"
#include "vdrive/outcome.h"

namespace kl::vdrive {

Outcome Inquiry(ScsiRequest& request);
// INQUIRY at a LUN other than 0: no device there.
Outcome AbsentLunInquiry(ScsiRequest& request);

}  // namespace kl::vdrive
