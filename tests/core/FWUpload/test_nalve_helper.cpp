// The boom-controller upload thread's status messages: which file events
// become bus messages of type 20, with which values, and that each upload
// publishes its own first progress.

#include "core/Forms/UploadNalveHelper.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Row = std::tuple<int, int, int, int>; // kind, total, current, aborted

class NalveHelper : public ::testing::Test
{
protected:
    std::unique_ptr<CUploadNalveHelper> Make()
    {
        auto helper = std::make_unique<CUploadNalveHelper>(nullptr, nullptr, 10);
        helper->SetPublisher([this](const SThreadedMessagePtr& m) {
            ASSERT_EQ(kUploadNalveMessage, m->m_Type);
            ASSERT_EQ(0, m->m_SubType);
            const auto* u = static_cast<const SUploadNalveMessage*>(m.get());
            ASSERT_TRUE(u->m_data);
            rows.emplace_back(u->m_kind, u->m_data->total, u->m_data->current, u->m_data->aborted);
            EXPECT_EQ(0, u->m_data->reserved);
        });
        return helper;
    }
    LoggedTempRoot root{14};
    std::vector<Row> rows;
};

TEST_F(NalveHelper, FileEventsBecomeMessages)
{
    auto helper = Make();
    const std::pair<int, int> events[] = {{8, 120}, {10, 1}, {10, 2}, {10, 2}, {10, 3}, {5, 9}, {2, 1},
                                          {1, 7},   {3, 7},  {4, 7},  {13, 7}, {14, 7}, {11, 1}, {11, 0}};
    for (const auto& [kind, value] : events)
        helper->OnFileStatus({kind, value});
    const std::vector<Row> expected = {{8, 120, 0, 0}, {10, 120, 1, 0}, {10, 120, 2, 0}, {10, 120, 3, 0},
                                       {1, 0, 0, 0},   {3, 0, 0, 0},    {4, 0, 0, 0},    {13, 0, 0, 0},
                                       {14, 0, 0, 0},  {11, 0, 0, 1},   {11, 0, 0, 0}};
    EXPECT_EQ(expected, rows);
    EXPECT_NE(std::string::npos, root.logText().find("CUploadNalveHelper::CUploadNalveHelper()"));
}

TEST_F(NalveHelper, EachUploadPublishesItsOwnFirstBlock)
{
    auto first = Make();
    first->OnFileStatus({8, 4});
    for (int i = 1; i <= 4; ++i)
        first->OnFileStatus({10, i});
    first.reset();
    rows.clear();
    auto second = Make();
    second->OnFileStatus({8, 10});
    second->OnFileStatus({10, 4});
    const std::vector<Row> expected = {{8, 10, 0, 0}, {10, 10, 4, 0}};
    EXPECT_EQ(expected, rows);
}

} // namespace
