// Where a run stands: the file of its job, the record of that file and the head.
#pragma once

#include <cstddef>
#include <cstdint>

namespace steptrace {

struct RunPlace {
    std::size_t file = 0;      // the job's file running, counted from 0; 0 for a lone plot
    std::size_t files = 1;     // how many files the run has
    std::int32_t record = 1;   // the record in progress, counted from 1
    std::int32_t records = 1;  // how many records that file has
    std::int32_t headX = 0;    // the commanded head, in steps from the run's origin (where
    std::int32_t headY = 0;    // the head stood when the first file started)

    bool operator==(const RunPlace&) const = default;
};

}  // namespace steptrace
