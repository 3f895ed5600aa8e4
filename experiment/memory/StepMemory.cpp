#include "experiment/memory/StepMemory.h"

#include <algorithm>
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

#include "framework/Exceptions.h"

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t PageSize() {
    const long n = sysconf(_SC_PAGE_SIZE);
    return n > 0 ? static_cast<std::size_t>(n) : 4096;
}

std::size_t RoundUp(std::size_t n, std::size_t unit) {
    return (n + unit - 1) / unit * unit;
}

// Makes [p, p + n) present: one call where the system has it, else one write per
// page (one fault per huge page where it gives them). False when memory ran out.
bool Populate(char* p, std::size_t n) {
    if (n == 0)
        return true;
#ifdef MADV_POPULATE_WRITE
    if (madvise(p, n, MADV_POPULATE_WRITE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
#endif
    const std::size_t page = PageSize();
    for (std::size_t i = 0; i < n; i += page)
        static_cast<volatile char*>(p)[i] = 0;
    return true;
}

// A new mapping of n bytes (a multiple of the huge page) on a huge-page boundary,
// present.
void* MapPresent(std::size_t n) {
    void* pMap = mmap(nullptr, n + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pMap == MAP_FAILED)
        return nullptr;
    char* const pStart = static_cast<char*>(pMap);
    char* const p = reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(pStart), kHugePage));
    if (p > pStart)
        munmap(pStart, static_cast<std::size_t>(p - pStart));
    if (const std::size_t nTail = kHugePage - static_cast<std::size_t>(p - pStart))
        munmap(p + n, nTail);
    madvise(p, n, MADV_HUGEPAGE);
    if (!Populate(p, n)) {
        munmap(p, n);
        return nullptr;
    }
    return p;
}

// The size class of a piece: the least power of two that holds it.
int PieceClass(std::size_t nBytes) {
    int c = 12;
    while ((std::size_t(1) << c) < nBytes)
        ++c;
    return c;
}

} // namespace

CStepMemory::~CStepMemory() {
    Release();
    for (const Block& b : m_inUse)
        munmap(b.p, b.nBytes);
    for (const Block& b : m_pieceBlocks)
        munmap(b.p, b.nBytes);
}

void* CStepMemory::AllocatePiece(std::size_t nBytes) {
    const int c = PieceClass(nBytes);
    const std::size_t nSize = std::size_t(1) << c;
    m_pieces[c].reserve(m_pieces[c].size() + m_nPiecesInUse[c] + 1);
    void* p = nullptr;
    if (!m_pieces[c].empty()) {
        p = m_pieces[c].back();
        m_pieces[c].pop_back();
    } else {
        if (m_nCutLeft < nSize) {
            m_pieceBlocks.reserve(m_pieceBlocks.size() + 1);
            void* pBlock = MapPresent(kHugePage);
            if (!pBlock)
                throw CMemoryException();
            m_pieceBlocks.push_back({pBlock, kHugePage});
            m_nMapped += kHugePage;
            m_pCut = static_cast<char*>(pBlock);
            m_nCutLeft = kHugePage;
        }
        p = m_pCut;
        m_pCut += nSize;
        m_nCutLeft -= nSize;
    }
    ++m_nPiecesInUse[c];
    return p;
}

void* CStepMemory::Allocate(std::size_t nBytes) {
    if (nBytes <= kPieceMax)
        return AllocatePiece(nBytes);
    const std::size_t nSize = RoundUp(std::max<std::size_t>(nBytes, 1), kHugePage);
    if (nSize < nBytes)
        throw CMemoryException();
    // Room for the bookkeeping first, so that giving a block back never allocates.
    m_inUse.reserve(m_inUse.size() + 1);
    m_kept.reserve(m_kept.size() + m_inUse.size() + 1);

    // The smallest kept block that is large enough, else the largest one grown,
    // else a new one.
    auto fit = m_kept.end();
    auto largest = m_kept.end();
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (it->nBytes >= nSize && (fit == m_kept.end() || it->nBytes < fit->nBytes))
            fit = it;
        if (largest == m_kept.end() || it->nBytes > largest->nBytes)
            largest = it;
    }
    Block block{nullptr, nSize};
    if (fit != m_kept.end()) {
        block = *fit;
        m_kept.erase(fit);
    } else if (largest != m_kept.end()) {
        // What the kept block holds stays present; only its new part is made so.
        const Block old = *largest;
        m_kept.erase(largest);
        void* p = mremap(old.p, old.nBytes, nSize, MREMAP_MAYMOVE);
        if (p == MAP_FAILED) {
            munmap(old.p, old.nBytes);
            m_nMapped -= old.nBytes;
        } else {
            m_nMapped += nSize - old.nBytes;
            madvise(p, nSize, MADV_HUGEPAGE);
            if (Populate(static_cast<char*>(p) + old.nBytes, nSize - old.nBytes)) {
                block.p = p;
            } else {
                munmap(p, nSize);
                m_nMapped -= nSize;
            }
        }
    }
    if (!block.p) {
        block.p = MapPresent(nSize);
        if (!block.p)
            throw CMemoryException();
        m_nMapped += nSize;
    }
    m_inUse.push_back(block);
    return block.p;
}

void CStepMemory::Free(void* p, std::size_t nBytes) noexcept {
    if (nBytes <= kPieceMax) {
        const int c = PieceClass(nBytes);
        m_pieces[c].push_back(p);
        --m_nPiecesInUse[c];
        return;
    }
    const auto it = std::find_if(m_inUse.begin(), m_inUse.end(), [p](const Block& b) { return b.p == p; });
    if (it == m_inUse.end())
        return;
    m_kept.push_back(*it);
    m_inUse.erase(it);
}

void CStepMemory::Release() noexcept {
    for (const Block& b : m_kept) {
        munmap(b.p, b.nBytes);
        m_nMapped -= b.nBytes;
    }
    m_kept.clear();
}

void CStepMemory::MakePresent(void* p, std::size_t nBytes) noexcept {
    const std::size_t page = PageSize();
    const auto first = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = RoundUp(first, page);
    const std::uintptr_t end = (first + nBytes) / page * page;
    if (end <= start)
        return;
    // Whole huge pages within it: one fault each where the system gives them. Only
    // in a mapping of the array's own (above the program break): in the C library's
    // heap the mark would outlast the array, for whatever the heap holds next.
    const std::uintptr_t hugeStart = RoundUp(start, kHugePage);
    const std::uintptr_t hugeEnd = end / kHugePage * kHugePage;
    if (hugeEnd > hugeStart && hugeStart >= reinterpret_cast<std::uintptr_t>(sbrk(0)))
        madvise(reinterpret_cast<void*>(hugeStart), hugeEnd - hugeStart, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
}

std::size_t CStepMemory::KeptBytes() const {
    std::size_t n = 0;
    for (const Block& b : m_kept)
        n += b.nBytes;
    return n;
}
