// The built page, packed into the executable by the build (tools/page_packer).
#pragma once

#include "shell/page_files.h"

namespace orlu::shell {

// The compiled-in table; defined by the generated source of the library orlu_page_files.
const EmbeddedPageFiles& embedded_page_files();

}  // namespace orlu::shell
