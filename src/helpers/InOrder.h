#pragma once
// Independent pieces of work done side by side on worker threads, their results taken
// on the calling thread one after the other in their order, each as soon as it and
// every one before it are done.
#include "helpers/Memory.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <future>
#include <thread>
#include <vector>

namespace kivo {

// produce(i) runs on up to `threads` workers (0: one per processor; 1 or a single piece:
// on the calling thread) and must not touch what consume changes; consume(i, result) runs
// on the calling thread in index order. An exception of produce(i) comes out of the
// call when piece i's turn comes; one of consume stops the workers after their piece
// and leaves the call.
template <class Produce, class Consume>
void ProduceInOrder(std::size_t n, Produce produce, Consume consume, unsigned threads = 0)
{
    using TResult = decltype(produce(std::size_t{}));
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers = std::min<std::size_t>(n, threads);
    if (workers <= 1) {
        for (std::size_t i = 0; i < n; ++i)
            consume(i, produce(i));
        return;
    }
    std::vector<std::promise<TResult>> promises(n);
    std::vector<std::future<TResult>> results;
    results.reserve(n);
    for (auto& p : promises)
        results.push_back(p.get_future());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    ReleaseMemoryOfEndingThreads(); // the workers' pages, freed, stay resident otherwise
    std::vector<std::jthread> pool; // joined before the promises go
    pool.reserve(workers);
    for (std::size_t t = 0; t < workers; ++t)
        pool.emplace_back([&] {
            for (std::size_t i; !stop && (i = next++) < n;) {
                try {
                    promises[i].set_value(produce(i));
                } catch (...) {
                    promises[i].set_exception(std::current_exception());
                }
            }
        });
    try {
        for (std::size_t i = 0; i < n; ++i)
            consume(i, results[i].get());
    } catch (...) {
        stop = true;
        throw;
    }
}

} // namespace kivo
