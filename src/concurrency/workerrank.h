#pragma once

namespace zuvo {

// Where a thread stands among our workers, and the one rule that keeps them
// moving: a thread may wait only for work of a rank below its own, so no
// set of threads can all be waiting for each other.
//
//   PdfWorker (4)  the PDF worker thread: it may wait for any pool, no pool
//                  job may wait for it
//   Jobs (3)       whole operations: they wait for page and codec work
//   Pages (2)      page-by-page engine work, spread over threads
//   Codec (1)      pixel encoding and decoding, and any pool of one's own
//                  whose jobs wait for nothing of ours
//
// A thread that is none of these (the interface thread, Qt's own pool) is
// Unranked and may wait for any of them. WorkerFuture enforces the rule when
// a worker waits; a job that hands out its own work asks
// WorkerPool::mayWaitFor() first.
enum class WorkerRank { Unranked = 0, Codec, Pages, Jobs, PdfWorker };

} // namespace zuvo
