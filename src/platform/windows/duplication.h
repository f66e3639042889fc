// The steps of desktop duplication, over the DXGI and Direct3D objects that they work on.
#pragma once

#include "platform/screen.h"
#include "platform/windows/com.h"

#include <d3d11.h>
#include <dxgi1_2.h>

namespace tulm::platform::win {

struct Direct3d {
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
};

struct MonitorOutput {
    ComPtr<IDXGIAdapter1> adapter;
    ComPtr<IDXGIOutput> output;
    DXGI_OUTPUT_DESC description;
};

/// The output whose top-left corner is at `origin`, on whichever adapter has it.
[[nodiscard]] Result<MonitorOutput> find_output(Point origin);
[[nodiscard]] Result<Direct3d> create_direct3d(IDXGIAdapter& adapter);
/// Reads the pictures of a duplication that was made for this device.
[[nodiscard]] std::unique_ptr<DuplicationSession> read_duplication(Direct3d direct3d,
                                                                   ComPtr<IDXGIOutputDuplication> duplication);

}  // namespace tulm::platform::win
