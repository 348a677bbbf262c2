#include "win/shell_win32.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvel {
namespace {

// Loaded on first use from any thread, once; each thread that shows a dialog gets its apartment.
TEST(Shell, LoadsEveryFunctionOnceAndEachThreadEntersItsOwnApartment) {
    const Shell* first = shell();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->initialize, nullptr);
    EXPECT_NE(first->create_instance, nullptr);
    EXPECT_NE(first->task_mem_free, nullptr);
    EXPECT_NE(first->item_from_parsing_name, nullptr);
    EXPECT_NE(first->known_folder_path, nullptr);
    const Shell* other = nullptr;
    bool entered = false;
    std::thread([&] {
        other = shell();
        entered = enter_com_apartment() && enter_com_apartment();
    }).join();
    EXPECT_EQ(other, first);
    EXPECT_TRUE(entered);
    // A file dialog can be made in the apartment.
    std::thread([&] {
        ASSERT_TRUE(enter_com_apartment());
        IFileDialog* dialog = nullptr;
        EXPECT_TRUE(SUCCEEDED(first->create_instance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                                     IID_IFileDialog, reinterpret_cast<void**>(&dialog))));
        if (dialog) dialog->Release();
    }).join();
}

}  // namespace
}  // namespace quorvel
