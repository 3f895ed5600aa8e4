#include "experiment/memory/StepMemory.h"

#include <algorithm>

#include "framework/Exceptions.h"
#include "platform/System.h"

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t RoundUp(std::size_t n, std::size_t unit) {
    return (n + unit - 1) / unit * unit;
}

// Makes [p, p + n) present: one call where the system has it, else one write per
// page (one fault per huge page where it gives them). False when memory ran out.
bool Populate(char* p, std::size_t n) {
    if (n == 0)
        return true;
    const CSystem& system = System();
    switch (system.PopulateWrite(p, n)) {
    case CSystem::EPopulate::kDone:
        return true;
    case CSystem::EPopulate::kNoMemory:
        return false;
    case CSystem::EPopulate::kUnsupported:
        break;
    }
    const std::size_t page = system.PageSize();
    for (std::size_t i = 0; i < n; i += page)
        static_cast<volatile char*>(p)[i] = 0;
    return true;
}

// A new mapping of n bytes (a multiple of the huge page) on a huge-page boundary,
// present.
void* MapPresent(std::size_t n) {
    const CSystem& system = System();
    void* pMap = system.Map(n + kHugePage);
    if (!pMap)
        return nullptr;
    char* const pStart = static_cast<char*>(pMap);
    char* const p = reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(pStart), kHugePage));
    if (p > pStart)
        system.Unmap(pStart, static_cast<std::size_t>(p - pStart));
    if (const std::size_t nTail = kHugePage - static_cast<std::size_t>(p - pStart))
        system.Unmap(p + n, nTail);
    system.AdviseHugePages(p, n);
    if (!Populate(p, n)) {
        system.Unmap(p, n);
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
        System().Unmap(b.p, b.nBytes);
    for (const Block& b : m_pieceBlocks)
        System().Unmap(b.p, b.nBytes);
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
        const CSystem& system = System();
        void* p = system.Remap(old.p, old.nBytes, nSize);
        if (!p) {
            system.Unmap(old.p, old.nBytes);
            m_nMapped -= old.nBytes;
        } else {
            m_nMapped += nSize - old.nBytes;
            system.AdviseHugePages(p, nSize);
            if (Populate(static_cast<char*>(p) + old.nBytes, nSize - old.nBytes)) {
                block.p = p;
            } else {
                system.Unmap(p, nSize);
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
        System().Unmap(b.p, b.nBytes);
        m_nMapped -= b.nBytes;
    }
    m_kept.clear();
}

void CStepMemory::MakePresent(void* p, std::size_t nBytes) noexcept {
    const CSystem& system = System();
    const std::size_t page = system.PageSize();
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
    if (hugeEnd > hugeStart && hugeStart >= system.HeapEnd())
        system.AdviseHugePages(reinterpret_cast<void*>(hugeStart), hugeEnd - hugeStart);
    system.PopulateWrite(reinterpret_cast<void*>(start), end - start);
}

std::size_t CStepMemory::KeptBytes() const {
    std::size_t n = 0;
    for (const Block& b : m_kept)
        n += b.nBytes;
    return n;
}
