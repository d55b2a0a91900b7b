#include "gauges/setup_gaugeselection.h"

#include "gauges/setup_gaugegroup.h"
#include "model/setup_setupmodel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

int floorToGrid(int value, int grid)
{
    if (grid <= 1)
        return value;
    // Floor division, so that negative values snap downwards too.
    const int q = value / grid - ((value % grid != 0 && value < 0) ? 1 : 0);
    return q * grid;
}

GaugeRect unite(const GaugeRect& a, const GaugeRect& b)
{
    const int left = std::min(a.position.x, b.position.x);
    const int top = std::min(a.position.y, b.position.y);
    const int right = std::max(a.position.x + a.size.width, b.position.x + b.size.width);
    const int bottom = std::max(a.position.y + a.size.height, b.position.y + b.size.height);
    return {{left, top}, {right - left, bottom - top}};
}

// A group with members stands for them; a childless group is a member itself.
void gather(const std::shared_ptr<Gauge>& gauge, std::vector<std::pair<std::shared_ptr<Gauge>, GaugeRect>>& out)
{
    if (gauge->childCount() > 0) {
        for (int i = 0; i < gauge->childCount(); ++i) {
            if (std::shared_ptr<Gauge> child = gauge->childAt(i))
                gather(child, out);
        }
        return;
    }
    out.emplace_back(gauge, gauge->rectangle());
}

} // namespace

void GaugeSelection::bind(GaugeModel* model)
{
    m_model = kelm::GuardedPtr<GaugeModel>(model);
}

void GaugeSelection::clear()
{
    m_members.clear();
    m_box = {};
    m_currentBox = {};
}

void GaugeSelection::add(const std::shared_ptr<Gauge>& gauge)
{
    if (m_model.get() == nullptr) {
        clear();
        return;
    }
    if (!gauge || std::find(m_members.begin(), m_members.end(), gauge) != m_members.end())
        return;
    m_box = m_members.empty() ? gauge->rectangle() : unite(m_box, gauge->rectangle());
    m_members.push_back(gauge);
    m_currentBox = m_box;
}

GaugeRect GaugeSelection::snapTarget(const GaugeRect& rectangle, int grid, std::uint32_t edges)
{
    const int x = rectangle.position.x;
    const int y = rectangle.position.y;
    const int lastX = x + rectangle.size.width - 1;
    const int lastY = y + rectangle.size.height - 1;
    const int left = (edges & SnapLeft) != 0 ? floorToGrid(x, grid) : x;
    const int top = (edges & SnapTop) != 0 ? floorToGrid(y, grid) : y;
    const int right = (edges & SnapRight) != 0 ? floorToGrid(lastX, grid) - 1 : lastX;
    const int bottom = (edges & SnapBottom) != 0 ? floorToGrid(lastY, grid) - 1 : lastY;
    return {{left, top}, {right - left + 1, bottom - top + 1}};
}

GaugeRect GaugeSelection::scaleInto(const GaugeRect& member, const GaugeRect& from, const GaugeRect& to)
{
    double fx = 0;
    double fy = 0;
    double fw = 0;
    double fh = 0;
    if (from.size.width != 0 && from.size.height != 0) {
        const double w0 = from.size.width;
        const double h0 = from.size.height;
        fx = (member.position.x - from.position.x) / w0;
        fy = (member.position.y - from.position.y) / h0;
        fw = (member.position.x + member.size.width - from.position.x) / w0 - fx;
        fh = (member.position.y + member.size.height - from.position.y) / h0 - fy;
    }
    const double sx = to.size.width - 1;
    const double sy = to.size.height - 1;
    const double px = to.position.x + fx * sx;
    const double py = to.position.y + fy * sy;
    const auto cut = [](double v) { return static_cast<int>(v); };
    return {{cut(std::ceil(px)), cut(std::ceil(py))},
            {cut(std::ceil((fx + fw) * sx + to.position.x - px) + 1), cut(std::ceil((fy + fh) * sy + to.position.y - py) + 1)}};
}

void GaugeSelection::setRectangle(const GaugeRect& rectangle, std::uint32_t edges)
{
    GaugeModel* const model = m_model.get();
    if (model == nullptr)
        return;
    struct InsertBracket
    {
        SetupModel& setup;
        explicit InsertBracket(SetupModel& s) : setup(s) { setup.beginInsert(); }
        InsertBracket(const InsertBracket&) = delete;
        InsertBracket& operator=(const InsertBracket&) = delete;
        ~InsertBracket() { setup.endInsert(); }
    } bracket(model->setup());

    const GaugeRect target = snapTarget(rectangle, m_grid, edges);
    std::vector<std::pair<std::shared_ptr<Gauge>, GaugeRect>> gathered;
    for (const std::shared_ptr<Gauge>& member : m_members)
        gather(member, gathered);
    for (const auto& [gauge, start] : gathered)
        gauge->setRectangle(scaleInto(start, m_box, target));
    m_currentBox = target;
}
