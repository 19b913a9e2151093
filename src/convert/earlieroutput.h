// The files an earlier conversion to the same output left that this one does not write: its
// parts, its job, its single plot file, its layers. They go once every new file is in place,
// so that a folder never holds a mix of two conversions (a stale OUT-part3.mind, an OUT.job
// beside a new OUT.mind), and a conversion that fails removes nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace steptrace::convert {

// `output` without its ".mind", the stem every file of a conversion to `output` starts with.
std::string outputStem(const std::string& output);

// Part `n` (from 1) of a drawing converted to `output`: OUT-part<n>.mind beside it.
std::string partFileName(const std::string& output, std::size_t n);

// Removes the regular files beside `output` whose names `earlier` accepts (given the name and
// the stem's file name) and that are not among `written`. A link or anything else that is not
// a plain file is not one this program wrote, and stays; so does what cannot be removed.
void removeEarlierFiles(
    const std::string& output,
    const std::function<bool(std::string_view name, std::string_view stem)>& earlier,
    const std::vector<std::string>& written);

// Removes what an earlier conversion to `output` wrote as one drawing that this one did not
// write: the plot file `output`, the job `jobFile` and the part files.
void removeEarlierDrawingFiles(const std::string& output, const std::string& jobFile,
                               const std::vector<std::string>& written);

}  // namespace steptrace::convert
