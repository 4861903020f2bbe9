#pragma once

namespace vesk::zfs {

/// The least that a scan could do: walks all pools with libzfs alone, reading the properties that
/// the cache holds and keeping none.
void BareWalk();

}  // namespace vesk::zfs
