#pragma once

namespace zfs_sim {

bool is_zfs_request(unsigned long number);

/// Answers an ioctl on /dev/zfs, or throws its Refusal.
void answer(unsigned long number, void* record);

}  // namespace zfs_sim
