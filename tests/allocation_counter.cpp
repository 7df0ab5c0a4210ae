// Under AddressSanitizer the sanitizer owns malloc and operator new and
// they cannot be replaced; its own allocation hook reports every one of
// them instead, without telling the two apart.  Elsewhere malloc and
// operator new are replaced by counting wrappers around glibc's allocator.
#include "allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COUNT_WITH_SANITIZER_HOOK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define COUNT_WITH_SANITIZER_HOOK 1
#endif

// Counts allocations between a start and a stop call. Each allocation entry point, or the
// sanitizer's hook, passes its own counter to count(), which adds to it only while the flag is
// set. The flag and the totals are shared by all threads, hence atomic. Starting again clears the
// totals of the run before.
static std::atomic<bool> counting;
static std::atomic<long> new_calls;
static std::atomic<long> malloc_calls;

static void count(std::atomic<long> &calls)
{
    // Relaxed order is enough for the totals: each addition is atomic, and no other data is
    // published through them.
    if (counting.load(std::memory_order_relaxed))
        calls.fetch_add(1, std::memory_order_relaxed);
}

#ifdef COUNT_WITH_SANITIZER_HOOK

// Declared here: GCC ships no header for it, though its libasan has it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*on_malloc)(const volatile void *, size_t), void (*on_free)(const volatile void *));

static void on_allocation(const volatile void *, size_t)
{
    // A new arrives here as well, so in this build new_calls stays 0 and only the sum of the two
    // totals can be compared across builds.
    count(malloc_calls);
}

static void on_free(const volatile void *) {}

static void install_hook()
{
    // A static initialiser runs once, so a second start does not install the pair again and count
    // each allocation twice.
    static const int installed = __sanitizer_install_malloc_and_free_hooks(on_allocation, on_free);
    (void)installed;
}

#else

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *block);

void *malloc(size_t size) noexcept
{
    // Counted before the attempt, so a failing call counts too. The wrapper must call the __libc_
    // name: malloc here would call itself.
    count(malloc_calls);
    return __libc_malloc(size);
}

void *calloc(size_t n, size_t size) noexcept
{
    count(malloc_calls);
    return __libc_calloc(n, size);
}

void *realloc(void *block, size_t size) noexcept
{
    count(malloc_calls);
    return __libc_realloc(block, size);
}

void free(void *block) noexcept
{
    __libc_free(block);
}
}

// Goes to the __libc_ functions and not to malloc above, so one new adds 1 to new_calls and
// nothing to malloc_calls.
static void *counted_new(size_t size, size_t alignment)
{
    count(new_calls);
    // A new of zero bytes must still return a non-null pointer, so null here means failure alone.
    if (size == 0)
        size = 1;
    // Alignment 0, from the plain forms, takes the malloc branch; an alignment of 64 exceeds
    // max_align_t's and takes memalign.
    return alignment > alignof(std::max_align_t) ? __libc_memalign(alignment, size)
                                                 : __libc_malloc(size);
}

static void *throwing_new(size_t size, size_t alignment)
{
    void *block = counted_new(size, alignment);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void *operator new(size_t size) { return throwing_new(size, 0); }
void *operator new[](size_t size) { return throwing_new(size, 0); }
void *operator new(size_t size, std::align_val_t a) { return throwing_new(size, (size_t)a); }
void *operator new[](size_t size, std::align_val_t a) { return throwing_new(size, (size_t)a); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return counted_new(size, 0); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return counted_new(size, 0); }

// Blocks from malloc and memalign are freed alike, so every form of delete ignores its size and
// alignment.
void operator delete(void *block) noexcept { __libc_free(block); }
void operator delete[](void *block) noexcept { __libc_free(block); }
void operator delete(void *block, size_t) noexcept { __libc_free(block); }
void operator delete[](void *block, size_t) noexcept { __libc_free(block); }
void operator delete(void *block, std::align_val_t) noexcept { __libc_free(block); }
void operator delete[](void *block, std::align_val_t) noexcept { __libc_free(block); }
void operator delete(void *block, size_t, std::align_val_t) noexcept { __libc_free(block); }
void operator delete[](void *block, size_t, std::align_val_t) noexcept { __libc_free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { __libc_free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { __libc_free(block); }

static void install_hook() {}

#endif

void start_counting_allocations()
{
    install_hook();
    new_calls = 0;
    malloc_calls = 0;
    // Set last, so that nothing allocated while installing the hook is counted.
    counting = true;
}

allocation_counts stop_counting_allocations()
{
    counting = false;
    return allocation_counts{new_calls.load(), malloc_calls.load()};
}
