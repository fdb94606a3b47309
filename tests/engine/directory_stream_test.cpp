// The owned directory stream: whatever way its making fails, the descriptor it was given is
// closed once, and a stream made is closed with its owner.
#include "handles/directory_stream.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>

namespace {

TEST(DirectoryStream, ClosesTheDescriptorOfWhatIsNoFolder) {
    TTestFolder folder;
    folder.Create({"IMG_0001.JPG"});
    const int before = OpenDescriptorCount();
    {
        const TDirectoryStream stream(
            TFileDescriptor(open(folder.PathOf("IMG_0001.JPG").c_str(), O_RDONLY | O_CLOEXEC)));
        EXPECT_FALSE(stream.Valid());
        EXPECT_EQ(errno, ENOTDIR);
        EXPECT_EQ(OpenDescriptorCount(), before);
    }
    {
        const TDirectoryStream stream(
            TFileDescriptor(open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
            [](int) -> DIR* {
                errno = EMFILE;
                return nullptr;
            });
        EXPECT_FALSE(stream.Valid());
        EXPECT_EQ(OpenDescriptorCount(), before);
    }
    {
        const TFileDescriptor held(open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const TDirectoryStream stream = TDirectoryStream::Duplicate(held.Get());
        ASSERT_TRUE(stream.Valid());
        int names = 0;
        while (stream.Next() != nullptr) {
            ++names;
        }
        EXPECT_EQ(names, 3); // ".", ".." and the photo
        EXPECT_EQ(OpenDescriptorCount(), before + 2);
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

} // namespace
