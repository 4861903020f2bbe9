/*
 * Creates Machines and keeps its model in step with ZFS. The model is always rebuilt whole from
 * the cache in z_, and Refresh() does so even when its scan fails. A failed transaction goes
 * through the same path before its error is returned.
 */
#include "vesk/machines/machines.h"

#include "vesk/log/log.h"
#include "vesk/machines/changes.h"

namespace vesk::machines {
namespace {

Result<config::VeskConfig> loadConfiguration(const Context& ctx, const std::string& path) {
  return Wrap(config::Load(ctx, path), "couldn't load vesk configuration: %v");
}

}  // namespace

Machines::Machines(std::string cmdline, zfs::Zfs z, config::VeskConfig conf, Options options)
    : cmdline_(std::move(cmdline)),
      z_(std::move(z)),
      conf_(std::move(conf)),
      time_(std::move(options.time)),
      mounter_(std::move(options.mounter)) {}

Result<Machines> Machines::New(const Context& ctx, std::string cmdline, Options options) {
  log::Infof(ctx, "Building new machines list");
  auto z = VESK_TRY(
      Wrap(zfs::Zfs::New(ctx, {.libzfs = options.libzfs}), "couldn't scan zfs filesystem: %v"));
  auto conf = VESK_TRY(loadConfiguration(ctx, options.configPath));

  // The options are moved from here on, so the library and the path are read above. The model is
  // empty until refresh() fills it.
  Machines machines(std::move(cmdline), std::move(z), std::move(conf), std::move(options));
  machines.refresh(ctx);
  return machines;
}

Result<> Machines::Refresh(const Context& ctx) {
  auto scanned = z_.Refresh(ctx);
  // Even the old cache knows what the operation before this has done, all but its mounts.
  if (!scanned) z_.RefreshMounted();
  refresh(ctx);
  return scanned;
}

Result<> Machines::Reload(const Context& ctx) {
  // A failed load returns before the assignment. The path comes from the loaded configuration, not
  // from the options.
  conf_ = VESK_TRY(loadConfiguration(ctx, conf_.Path));
  return {};
}

void Machines::refresh(const Context& ctx) {
  // This replaces the whole model, so pointers taken from the old one must not be used afterwards.
  model_ = buildModel(ctx, z_.Datasets(), cmdline_);
  if (log::IsShown(ctx, log::Level::kDebug)) {
    log::Debugf(ctx, "current machines scanning layout:\n%s\n", MarshalJSON());
  }
}

void Machines::recover(const Context& ctx) {
  // The caller already has an error to return, so a failed scan is only logged.
  if (const auto refreshed = Refresh(ctx); !refreshed) {
    log::Warningf(ctx, Untranslated("Couldn't refresh machine list: %v"), refreshed.error());
  }
}

Result<> Machines::transact(const Context& ctx,
                            const std::function<Result<>(zfs::Transaction&)>& work) {
  auto outcome = inTransaction(ctx, z_, work);
  if (!outcome) recover(ctx);
  return outcome;
}

}  // namespace vesk::machines
