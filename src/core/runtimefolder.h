#pragma once

namespace ruvex {

// Without a session's runtime folder (a start as root, over ssh, in a container) Qt falls back
// to /tmp/runtime-<user> and says so at every start. The same folder, made here before the
// application object exists, says nothing. A folder of that name not this user's own, or open to
// others, is left alone (Qt then warns as before).
void runtimeFolderEnsure();

} // namespace ruvex
