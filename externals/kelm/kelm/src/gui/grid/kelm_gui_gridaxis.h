// The axes of an owner-drawn grid: how many columns (or rows) there are, how wide each one is,
// and the conversions between entry indexes and pixel positions of the grid's content (origin 0
// at the first entry). No window is involved, so a grid's geometry is tested without one.
#pragma once

#include <cstddef>
#include <vector>

namespace kelm::gui {

// One dimension of a grid. The grid line that ends every entry is part of the entry's extent:
// an entry of size 16 with line width 1 has 15 pixels of content and 1 pixel of line.
// Indexes outside the entries are answered, never trusted: positions give 0 or the last end,
// indexAt gives -1 before the first entry and count() at or after the total.
class GridAxis
{
public:
    virtual ~GridAxis() = default;

    float minimum() const noexcept { return m_minimum; }
    int lineWidth() const noexcept { return m_lineWidth; }

    virtual bool isUniform() const = 0;
    virtual float defaultSize() const = 0;
    virtual void resetSizes(float size) = 0;
    virtual int total() const = 0;
    virtual float sizeHint() const = 0;
    virtual float size(int i) const = 0;
    virtual int position(int i) const = 0;
    virtual int indexAt(int pos) const = 0;
    // The signed distance between pos and the end of the entry under it; the kinds differ in
    // the sign (see snapToLine).
    virtual int offsetFromEnd(int pos) const = 0;
    virtual int count() const = 0;
    // A negative count is taken as 0.
    virtual void setCount(int n) = 0;
    virtual void setDefaultSize(float size) = 0;
    virtual bool setSize(int i, float size) = 0;
    virtual bool setRelativeSizes(const float* values, std::size_t n) = 0;
    virtual bool setSizes(const int* pixels, std::size_t n) = 0;
    virtual bool isResizable(int i) const = 0;
    virtual void setResizable(int i, bool resizable) = 0;
    virtual void setMinimum(float minimum) { m_minimum = minimum; }
    virtual float relativeSize(int i) const = 0;
    virtual float storedSize(int i) const = 0;
    virtual bool isOnLine(int pos) const = 0;
    // The position the grid's resize hit test measures against: for the stored-size and auto
    // axes the end of the entry under pos, for the fixed axis the point as far from pos as
    // that end, on the side of pos nearer to the entry's middle when pos is past it.
    virtual int snapToLine(int pos) const;
    virtual void setLineWidth(int width) { m_lineWidth = width; }
    virtual void setAvailable(int extent) = 0;
    virtual void setMinTotal(int value) = 0;
    virtual void setMaxTotal(int value) = 0;
    virtual void setFillAvailable(bool fill) = 0;
    // -1 for the kinds that have no such bound.
    virtual int minTotal() const = 0;
    virtual int maxTotal() const = 0;

protected:
    GridAxis() = default;
    GridAxis(const GridAxis&) = default;
    GridAxis& operator=(const GridAxis&) = default;

private:
    int m_lineWidth = 0;
    float m_minimum = 10.0f;
};

// Every entry has the same size; every query is constant-time.
class GridAxisFixed : public GridAxis
{
public:
    static constexpr float DefaultEntrySize = 16.0f;

    bool isUniform() const override { return true; }
    float defaultSize() const override { return m_size; }
    void resetSizes(float size) override { m_size = size; }
    int total() const override { return position(m_count); }
    float sizeHint() const override { return m_size; }
    float size(int i) const override;
    int position(int i) const override;
    int indexAt(int pos) const override;
    int offsetFromEnd(int pos) const override;
    int count() const override { return m_count; }
    void setCount(int n) override;
    void setDefaultSize(float size) override { m_size = size; }
    // The index is ignored: all entries share one size, never below the minimum.
    bool setSize(int i, float size) override;
    bool setRelativeSizes(const float* values, std::size_t n) override;
    bool setSizes(const int* pixels, std::size_t n) override;
    bool isResizable(int) const override { return m_resizable; }
    void setResizable(int, bool resizable) override { m_resizable = resizable; }
    float relativeSize(int i) const override;
    float storedSize(int i) const override { return relativeSize(i); }
    bool isOnLine(int pos) const override;
    // With fill on, the common size follows the extent, kept within the total bounds.
    void setAvailable(int extent) override;
    void setMinTotal(int value) override { m_minTotal = value; }
    void setMaxTotal(int value) override { m_maxTotal = value; }
    void setFillAvailable(bool fill) override { m_fillAvailable = fill; }
    int minTotal() const override { return m_minTotal; }
    int maxTotal() const override { return m_maxTotal; }

private:
    int m_count = 0;
    float m_size = DefaultEntrySize;
    bool m_resizable = false;
    int m_maxTotal = 2147483647;
    int m_minTotal = 0;
    bool m_fillAvailable = false;
};

// One stored size per entry, kept as cumulative ends so that position and size are
// constant-time; indexAt, offsetFromEnd and isOnLine scan from the first entry. Ends of entries
// dropped by a lower count stay stored and come back when the count is raised again.
class GridAxisVariableResize : public GridAxis
{
public:
    static constexpr float DefaultEntrySize = 120.0f;
    static constexpr int DefaultReferenceExtent = 200;

    // The first end among the entries in use greater than pos, else the last of them; 0
    // without entries.
    int endAt(int pos) const noexcept;

    bool isUniform() const override { return false; }
    float defaultSize() const override { return m_defaultSize; }
    void resetSizes(float size) override;
    int total() const override { return position(m_count); }
    float sizeHint() const override { return m_defaultSize; }
    float size(int i) const override;
    int position(int i) const override;
    int indexAt(int pos) const override;
    int offsetFromEnd(int pos) const override;
    int count() const override { return m_count; }
    void setCount(int n) override;
    // Existing entries keep their sizes.
    void setDefaultSize(float size) override { m_defaultSize = size; }
    // The entries after i keep their sizes and move; no minimum applied (the grid clamps).
    // A NaN size is refused.
    bool setSize(int i, float size) override;
    // Fractions of the reference extent, the visible width the grid last reported; a
    // fraction that is not finite gives its entry no width.
    bool setRelativeSizes(const float* values, std::size_t n) override;
    bool setSizes(const int* pixels, std::size_t n) override;
    bool isResizable(int) const override { return true; }
    void setResizable(int, bool) override {}
    float relativeSize(int i) const override;
    // The stored end of entry i, as the persisted widths read it.
    float storedSize(int i) const override;
    bool isOnLine(int pos) const override;
    void setAvailable(int extent) override { m_referenceExtent = extent; }
    void setMinTotal(int) override {}
    void setMaxTotal(int) override {}
    void setFillAvailable(bool) override {}
    int minTotal() const override { return -1; }
    int maxTotal() const override { return -1; }

    int referenceExtent() const noexcept { return m_referenceExtent; }

private:
    std::vector<int> m_ends;
    float m_defaultSize = DefaultEntrySize;
    int m_count = 0;
    int m_referenceExtent = DefaultReferenceExtent;
};

// The grid's default column axis: stored sizes plus a resizable flag per entry, which new
// entries get cleared.
class GridAxisVariable : public GridAxisVariableResize
{
public:
    void setCount(int n) override;
    bool isResizable(int i) const override;
    void setResizable(int i, bool resizable) override;

private:
    std::vector<bool> m_resizableBits;
};

// The entries share the available extent by weight, so together they always fill it exactly;
// every query sums the weights from the first entry.
class GridAxisAutoVariable : public GridAxis
{
public:
    static constexpr double DefaultAvailable = 20.0;
    static constexpr float DefaultEntrySize = 20.0f;

    bool isUniform() const override { return false; }
    float defaultSize() const override { return m_defaultSize; }
    void resetSizes(float) override {}
    int total() const override;
    float sizeHint() const override { return m_defaultSize; }
    float size(int i) const override;
    int position(int i) const override;
    int indexAt(int pos) const override;
    int offsetFromEnd(int pos) const override;
    int count() const override { return m_count; }
    void setCount(int n) override;
    void setDefaultSize(float size) override { m_defaultSize = size; }
    // Moves the line between entries i and i + 1; entry i + 1 never goes below the minimum.
    // The last entry cannot be sized directly; a NaN size is refused. Weights that are not
    // finite count as 0.
    bool setSize(int i, float size) override;
    bool setRelativeSizes(const float* values, std::size_t n) override;
    bool setSizes(const int* pixels, std::size_t n) override;
    bool isResizable(int i) const override;
    void setResizable(int i, bool resizable) override;
    float relativeSize(int i) const override;
    float storedSize(int i) const override;
    bool isOnLine(int pos) const override;
    void setAvailable(int extent) override { m_available = extent; }
    void setMinTotal(int) override {}
    void setMaxTotal(int) override {}
    void setFillAvailable(bool) override {}
    int minTotal() const override { return -1; }
    int maxTotal() const override { return -1; }

    double available() const noexcept { return m_available; }

private:
    // Content position in weight units; meaningful only while available is positive.
    double toWeight(int pos) const noexcept;
    void sumWeights() noexcept;

    std::vector<double> m_weights;
    std::vector<bool> m_resizableBits;
    double m_available = DefaultAvailable;
    float m_defaultSize = DefaultEntrySize;
    int m_count = 0;
    double m_weightSum = 0.0;
};

} // namespace kelm::gui
