#pragma once
// The process's allocator, as far as the program needs to speak to it.

namespace kivo {

// Asks the allocator to hand the free pages of a thread back to the system when the thread
// ends, from now on. The programs allocate through mimalloc, which otherwise keeps those
// pages resident until another thread takes them over: loading the materials library on
// workers left about ten megabytes so, or not, from one start to the next. It costs no
// measurable time. Nothing happens under another allocator.
void ReleaseMemoryOfEndingThreads();

} // namespace kivo
