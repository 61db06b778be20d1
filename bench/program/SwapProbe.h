#pragma once

// The record the swap probe keeps in its mapped file: both fields are
// written by the probed program and read by the measuring one.
struct SwapRecord {
    unsigned long long firstSwapNs; // CLOCK_MONOTONIC of the first swap; 0 before it
    unsigned long long swaps; // swaps finished so far
};
