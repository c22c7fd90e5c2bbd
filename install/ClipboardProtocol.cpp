/*
 * Classifies one clipboard text by testing the wait text, then the abort prefix, then the done
 * prefix. The first match wins, and any other text yields the default None reply.
 */
#include "install/ClipboardProtocol.h"

#include "library/PrefixText.h"
#include "library/TextHelpers.h"

namespace ClipboardProtocol {
namespace {
constexpr std::string_view kWait = "VornelWait";
constexpr std::string_view kAbort = "VornelAbort:";
constexpr std::string_view kDone = "VornelDone:";
}  // namespace

Reply Read(std::string_view text) {
  if (ViewConst::NonCaseMatch(text, kWait)) return {Request::Wait, {}};
  if (auto message = TextAfterPrefix(kAbort, text)) return {Request::Abort, std::move(*message)};
  if (auto message = TextAfterPrefix(kDone, text)) return {Request::Done, std::move(*message)};
  return {};
}

}  // namespace ClipboardProtocol
