// The memory of a step's large arrays, kept apart from the rest of the program.
// Every step frees arrays about as large as those the next one makes, and memory
// touched for the first time is dear (on a virtual machine each page fault costs
// some 10 microseconds: at 2^17 entries a step's faults took longer than its work).
// So the arrays' blocks are mapped by themselves, marked for huge pages and made
// present in one call, and a block given back is kept for the next request: grown
// in place of a new one when it is too small, so that what it holds stays present.
// The blocks go back to the system with their owner, the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

class CStepMemory {
public:
    // Smaller blocks come from the C++ library as usual; larger ones are whole huge
    // pages (2 MiB), so that each costs one fault where the system has them.
    static constexpr std::size_t kMinBlock = std::size_t(4) << 10;
    // Blocks up to this size are pieces of whole huge pages, in powers of two, each
    // size kept for its next request.
    static constexpr std::size_t kPieceMax = std::size_t(1) << 20;

    CStepMemory() = default;
    ~CStepMemory();
    CStepMemory(const CStepMemory&) = delete;
    CStepMemory& operator=(const CStepMemory&) = delete;

    // At least nBytes, present; throws CMemoryException when the system has none.
    void* Allocate(std::size_t nBytes);
    // Kept for the next request.
    void Free(void* p, std::size_t nBytes) noexcept;
    // Every kept block back to the system.
    void Release() noexcept;
    // Makes the whole pages within [p, p + nBytes) present in one call where the
    // system can, whole huge pages within it as huge pages: for memory about to be
    // written through, far cheaper than a fault a page (some 5 microseconds on a
    // virtual machine, even after a plain page was made present). Changes nothing
    // the memory holds; where it cannot, the writes fault.
    static void MakePresent(void* p, std::size_t nBytes) noexcept;
    // Bytes mapped: in use and kept.
    std::size_t MappedBytes() const { return m_nMapped; }
    std::size_t KeptBytes() const;

private:
    struct Block {
        void* p;
        std::size_t nBytes; // as mapped
    };
    static constexpr int kPieceClasses = 21; // up to 2^20 bytes
    void* AllocatePiece(std::size_t nBytes);
    std::vector<Block> m_kept;
    // Pieces given back, by size; how many of each size are in use; whole huge pages
    // that pieces are cut from, and what is left of the last one.
    std::vector<void*> m_pieces[kPieceClasses];
    std::size_t m_nPiecesInUse[kPieceClasses] = {};
    std::vector<Block> m_pieceBlocks;
    char* m_pCut = nullptr;
    std::size_t m_nCutLeft = 0;
    // The size each block in use was mapped with, by address.
    std::vector<Block> m_inUse;
    std::size_t m_nMapped = 0;
};

// An allocator over a CStepMemory: large arrays in it, small ones and those of a
// default-made allocator from the C++ library. Containers swapped or moved take
// their allocator along; a copy of an array is the library's, on its own.
template <class T> class CStepAllocator {
public:
    using value_type = T;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;

    CStepAllocator() noexcept = default;
    explicit CStepAllocator(CStepMemory* pMemory) noexcept : m_pMemory(pMemory) {}
    template <class U> CStepAllocator(const CStepAllocator<U>& o) noexcept : m_pMemory(o.GetMemory()) {}

    T* allocate(std::size_t n) {
        if (!InMemory(n))
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(m_pMemory->Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (!InMemory(n))
            std::allocator<T>().deallocate(p, n);
        else
            m_pMemory->Free(p, n * sizeof(T));
    }
    CStepAllocator select_on_container_copy_construction() const { return CStepAllocator(); }

    CStepMemory* GetMemory() const noexcept { return m_pMemory; }
    template <class U> bool operator==(const CStepAllocator<U>& o) const noexcept {
        return m_pMemory == o.GetMemory();
    }

private:
    bool InMemory(std::size_t n) const noexcept {
        return m_pMemory && n >= CStepMemory::kMinBlock / sizeof(T) && n <= SIZE_MAX / 2 / sizeof(T);
    }
    CStepMemory* m_pMemory = nullptr;
};

template <class T> using CStepArray = std::vector<T, CStepAllocator<T>>;
