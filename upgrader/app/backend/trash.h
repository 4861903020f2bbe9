#pragma once

/// The user's trash. Both functions block, and only log their failures.
namespace upgrader::backend::trash {

/// A trash that cannot be read counts as empty.
bool is_empty();

/// Leaves it to the file manager when there is one.
void empty_trash();

}  // namespace upgrader::backend::trash
