// The reader of outside files from any bytes: the first byte picks a size
// limit, the rest is the file. A file within the limit is read back exactly;
// a larger one is refused with a message naming the limit; nothing else
// happens either way.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/files/outside_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t limit = static_cast<std::size_t>(data[0]) * 16;
  const std::filesystem::path file = fuzz::temp_dir() / "outside.bin";
  fuzz::write_file(file, data + 1, size - 1);

  std::string problem;
  const std::optional<std::string> text = platform::read_outside_file(file, problem, limit);
  if (size - 1 <= limit) {
    fuzz::require(text.has_value(), "a regular file within the limit is read");
    fuzz::require(text && text->size() == size - 1 && text->compare(0, text->size(),
                                                                    reinterpret_cast<const char*>(data + 1),
                                                                    size - 1) == 0,
                  "what is read is the file, byte for byte");
  } else {
    fuzz::require(!text.has_value(), "a file over the limit is refused");
    fuzz::require(problem.find("larger than the limit") != std::string::npos, "the refusal names the limit");
  }
  return 0;
}
