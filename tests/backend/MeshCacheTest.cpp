#include "backend/gl/MeshCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace bs {
namespace {

struct FakeBuffers {
    int id = 0;
};

MeshPtr Piece() { return std::make_shared<const Mesh>(Mesh::Box({1, 1, 1})); }

// A game's worth of cut pieces, each drawn once and dropped, with a frame drawn only now
// and then: the drawing copies held never outnumber the pieces alive, and every copy is
// freed exactly once.
TEST(MeshCache, FreesADeadPiecesBuffersAtTheNextDrawnFrame) {
    std::vector<int> freed;
    int nextId = 0;
    MeshCache<FakeBuffers> cache([&](FakeBuffers& b) { freed.push_back(b.id); });
    const MeshPtr belt = Piece();  // alive all along
    cache.Add(belt, {++nextId});
    std::vector<MeshPtr> alive;
    for (int minute = 0; minute < 30; ++minute) {
        // Pieces cut and gone between two pictures, and one still on the belt.
        for (int i = 0; i < 4; ++i) {
            MeshPtr piece = Piece();
            ASSERT_EQ(cache.Find(piece), nullptr);
            cache.Add(piece, {++nextId});
            alive.push_back(piece);
        }
        alive.erase(alive.begin(), alive.end() - 1);
        cache.EndFrame();
        EXPECT_EQ(cache.size(), 1 + alive.size()) << "minute " << minute;
    }
    ASSERT_NE(cache.Find(belt), nullptr);
    EXPECT_EQ(cache.Find(belt)->id, 1);
    cache.Clear();
    EXPECT_EQ(cache.size(), 0u);
    std::sort(freed.begin(), freed.end());
    ASSERT_EQ(static_cast<int>(freed.size()), nextId);
    for (int i = 0; i < nextId; ++i) EXPECT_EQ(freed[i], i + 1) << "freed twice or never";
}

// A new mesh at a dead one's address gets buffers of its own, never the dead one's.
TEST(MeshCache, ANewMeshAtADeadOnesAddressIsNotTakenForIt) {
    std::vector<int> freed;
    MeshCache<FakeBuffers> cache([&](FakeBuffers& b) { freed.push_back(b.id); });
    MeshPtr old = Piece();
    cache.Add(old, {7});
    // The same address under a new owner: an aliasing pointer over a fresh mesh's life.
    auto fresh = std::make_shared<Mesh>(Mesh::Box({1, 1, 1}));
    const Mesh* address = old.get();
    old.reset();
    MeshPtr impostor(fresh, address);
    EXPECT_EQ(cache.Find(impostor), nullptr);
    EXPECT_EQ(freed, std::vector<int>{7});
    EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace bs
