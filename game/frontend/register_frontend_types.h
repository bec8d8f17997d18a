#pragma once

namespace toni {

// Makes the front end's behaviours known to scene files.
void register_frontend_types();

} // namespace toni
