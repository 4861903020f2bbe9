#include "vesk/base/context.h"

namespace vesk {
namespace {

/// Passes a parent's cancellation on to its child. It is one of the child's values, so the link
/// lasts as long as the child or anything derived from it.
using ParentLink = std::stop_callback<CancelFunc>;

}  // namespace

struct Context::Value {
  const std::type_info* type;
  std::shared_ptr<const void> value;
  std::shared_ptr<const Value> older;
};

Error CancellationError() { return Error("context canceled").WithKind(Cancellation{}); }

std::pair<Context, CancelFunc> Context::WithCancel() const {
  const std::stop_source source;
  CancelFunc cancel = [source] { source.request_stop(); };
  Context child = with(typeid(ParentLink), std::make_shared<ParentLink>(token_, cancel));
  child.token_ = source.get_token();
  return {std::move(child), std::move(cancel)};
}

Context Context::with(const std::type_info& type, std::shared_ptr<const void> value) const {
  Context child = *this;
  child.values_ = std::make_shared<const Value>(Value{&type, std::move(value), values_});
  return child;
}

const void* Context::find(const std::type_info& type) const {
  for (const Value* entry = values_.get(); entry != nullptr; entry = entry->older.get()) {
    if (*entry->type == type) return entry->value.get();
  }
  return nullptr;
}

}  // namespace vesk
