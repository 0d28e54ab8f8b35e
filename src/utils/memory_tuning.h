#pragma once
// How the C library's allocator treats large blocks in this process.
//
// glibc serves a block of 128 KiB or more with its own mapping, returned to the system when the
// block is freed, but each time such a block is freed it raises that limit to the block's size
// (up to 32 MiB). After the first decoded page or large answer is freed, every later page,
// answer and parser buffer comes from the arenas instead, and what is freed there mostly stays
// with the process: over a long session the resident size grows to several times the memory in
// use. A fixed limit keeps large blocks in their own mappings, so freeing them gives the memory
// back at once.
namespace MemoryTuning {

constexpr int kLargeBlockBytes = 256 * 1024;

// Called once at start, before the first large allocation. Does nothing where the allocator is
// not glibc's (or is replaced, as under AddressSanitizer).
void keepLargeBlocksMapped();

// Blocks under the threshold freed in the middle of an arena stay with the process until
// malloc_trim hands their pages back. A viewer that closes frees many of them at once (its
// pages' buffers, its decoders' and items' memory, spread over the worker threads' arenas):
// measured on the home page after 20 albums in both viewers, 13 MB of 71 MB private.
// Gives every arena's free pages back now, on the calling thread (a few ms for tens of MB).
void giveBackFreedMemory();
// The same on a pool thread, `delayMs` after the last call (calls in between wait together;
// a shorter wait never brings a pending longer one forward). May be called on any thread (the
// wait is kept on the application's thread).
// A closing viewer waits kGiveBackDelayMs, so that what the closing screen frees is freed
// first. A picture decoded for an Image waits kAfterPictureDelayMs: on the home page at
// 1800 x 960, 7.4 MB of 58 MB private were pages freed inside the arenas (the start-up
// sequence's screens and answers, the feeds' tiles built and rebuilt, the decoders' buffers),
// given back once its covers stopped coming. That wait is shorter than a banner slide (500 ms),
// so the give-back after a slide's new covers runs within the slide and the idle home page
// sleeps between slides.
constexpr int kGiveBackDelayMs = 1500;
constexpr int kAfterPictureDelayMs = 400;
// DropUnused also has the windows drop the pictures no Image shows any more (a closed
// viewer's pages and covers, which Qt Quick would keep up to 2 MB of for 30 s and more:
// measured, 2 MB of the 7 MB that stayed after 20 albums in both viewers).
enum class Pictures { Keep, DropUnused };
void giveBackFreedMemorySoon(Pictures pictures = Pictures::Keep, int delayMs = kGiveBackDelayMs);

} // namespace MemoryTuning
