#ifndef CORE_FIELD_FILES_DESIGNGRID_H
#define CORE_FIELD_FILES_DESIGNGRID_H

// A land-levelling design as a rotated grid of square cells on the local
// east/north plane: one raw design height per cell (16 bits, scaled to
// metres) and beside it one display value per cell that is only drawn as a
// coloured picture on the map.
//
// Grid coordinates of a local point (E, N), with (E0, N0) the corner of cell
// (0, 0) and a the grid angle (positive turns the grid clockwise):
//   x = cos a (E - E0) - sin a (N - N0),  y = sin a (E - E0) + cos a (N - N0)
// Cell (c, r) covers x from c to c + 1 cell sizes, y likewise for r.
//
// HeightAt interpolates bilinearly between the four corners of the cell the
// point falls in; missing corners are filled by PopulateEmptyCellValues. It
// touches four cells and allocates nothing. The grid has no lock: it is
// filled on the GUI thread and read by the levelling design surface.

#include "libs/fpl/base/Position.h"

#include <QImage>

#include <cstdint>
#include <memory>

class CDesignGrid
{
public:
    // Status codes (shared with the design file reader).
    enum EStatus {
        eOk = 0,
        eWidthTooSmall = 2,
        eHeightTooSmall = 3,
        eCellOutside = 4,
        eNoMemory = 5,
        eNotInitialised = 6,
    };
    static constexpr std::int16_t kEmptyHeight = -32768;
    static constexpr float kEmptyValue = 1e38f;
    // Memory left free beside a grid.
    static constexpr std::uint64_t kMemoryReserve = 1048576;
    static constexpr int kPaletteSize = 22;

    CDesignGrid();
    virtual ~CDesignGrid();
    CDesignGrid(const CDesignGrid&) = delete;
    CDesignGrid& operator=(const CDesignGrid&) = delete;

    // Places and sizes the grid and allocates both arrays filled with the
    // empty markers. eNoMemory (nothing allocated) when the free memory the
    // platform reports is below columns x rows x 6 bytes plus kMemoryReserve;
    // eWidthTooSmall / eHeightTooSmall for no columns or rows, or a cell size
    // that is not a positive number. Arrays of an earlier Init are freed.
    int Init(const CPosition& corner, unsigned columns, unsigned rows, double cellSize, double angle);
    // Frees the arrays and the picture, forgets the master benchmark and
    // the valid flag; HeightAt gives null afterwards.
    void Clear();

    // Bytes of free memory a grid of that size asks for.
    static std::uint64_t RequiredMemory(unsigned columns, unsigned rows);

    void SetHeightScale(float scale) { m_HeightScale = scale; }
    // eCellOutside (nothing stored) outside the grid or without arrays.
    int SetHeight(unsigned c, unsigned r, std::int16_t raw);
    // Metres; kEmptyValue for an empty cell or one outside the grid.
    float GetHeight(unsigned c, unsigned r) const;
    // A display value in metres (kEmptyValue: none); widens the range.
    int SetValue(unsigned c, unsigned r, float value);
    float GetValue(unsigned c, unsigned r) const;

    // Design height at a local position; 1e308 when there is none (outside
    // the grid, corners missing, grid not initialised).
    double HeightAt(const CPosition& p) const;
    // Completes the corners of one cell (z00 its own, z01 one row up, z10 one
    // column on, z11 diagonal); z00 empty: logged, nothing changed.
    static void PopulateEmptyCellValues(float& z00, float& z01, float& z10, float& z11);

    // The 8-bit picture of the display values (22 colours, entry 0 clear;
    // grid row 0 at the bottom). Nothing without arrays.
    void BuildImage();
    // False when no picture was built; else a copy with the grid's centre on
    // the local plane, the cell size and the drawing rotation (-angle).
    bool GetImage(QImage& image, double& centreEast, double& centreNorth, double& cellSize, double& rotation) const;
    const QImage* GetImagePointer() const { return m_pImage.get(); }

    void SetMasterBenchmark(const CPosition& benchmark);
    // With a master benchmark: warns (message box 57413) when the design
    // origin lies 1 m or more from it, and offsets every height by the
    // benchmark's altitude.
    void CheckMasterBenchmark(const CPosition& designOrigin);
    void SetValid(bool valid) { m_bValid = valid; }
    bool IsValid() const { return m_bValid; }

    int GetStatus() const { return m_Status; }
    unsigned GetColumns() const { return m_Columns; }
    unsigned GetRows() const { return m_Rows; }
    double GetCellSize() const { return m_CellSize; }
    double GetAngle() const { return m_Angle; }
    ENUPoint GetOrigin() const { return m_Origin; }
    float GetHeightScale() const { return m_HeightScale; }
    float GetHeightOffset() const { return m_HeightOffset; }
    float GetMaxValue() const { return m_MaxValue; }
    float GetMinValue() const { return m_MinValue; }
    bool HasArrays() const { return m_pHeights != nullptr; }

    // Colour-table entry of a display value in the range [min, max].
    static int PaletteIndex(float value, float minValue, float maxValue);
    static QRgb PaletteColour(int index);

private:
    bool Inside(unsigned c, unsigned r) const { return m_pHeights && c < m_Columns && r < m_Rows; }
    std::size_t Index(unsigned c, unsigned r) const
    {
        return static_cast<std::size_t>(r) * m_Columns + c;
    }

    ENUPoint m_Origin;
    int m_Status;
    double m_Angle;
    std::unique_ptr<std::int16_t[]> m_pHeights;
    std::unique_ptr<float[]> m_pValues;
    unsigned m_Columns;
    unsigned m_Rows;
    float m_HeightScale;
    float m_HeightOffset;
    double m_CellSize;
    double m_SinAngle;
    double m_CosAngle;
    bool m_bValid;
    std::unique_ptr<QImage> m_pImage;
    float m_MaxValue;
    float m_MinValue;
    CPosition m_MasterBenchmark;
    bool m_bHasMasterBenchmark;
};

#endif
