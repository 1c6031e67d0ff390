// dialog_template_target.cpp: the dialog template reader on any bytes. A template it
// accepts carries no more text than the bytes could hold.
#include <cstdint>

#include "check.h"
#include "user/dialog_template.h"

using vek::testing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<vek::user::DialogTemplate> dialog = vek::user::ParseDialogTemplate({data, size});
  if (!dialog) return 0;
  Require((dialog->title.size() + dialog->typeface.size()) * 2 <= size, "text from the bytes given");
  Require(dialog->has_font || dialog->typeface.empty(), "a typeface only with a font");
  return 0;
}
