#include "flash/display/SwfToRender.h"

#include <type_traits>

namespace flash::display {

render::Matrix ToRender(const swf::Matrix& m) {
    return {m.a, m.b, m.c, m.d, static_cast<double>(m.tx), static_cast<double>(m.ty)};
}

render::ColorTransform ToRender(const swf::ColorTransform& t) {
    render::ColorTransform out;
    out.mulR = t.rMul / 256.0;
    out.mulG = t.gMul / 256.0;
    out.mulB = t.bMul / 256.0;
    out.mulA = t.aMul / 256.0;
    out.addR = t.rAdd;
    out.addG = t.gAdd;
    out.addB = t.bAdd;
    out.addA = t.aAdd;
    return out;
}

render::Rgba ToRender(swf::Rgba c) {
    return {c.r, c.g, c.b, c.a};
}

render::Rect ToRender(const swf::TwipsRect& r) {
    return {static_cast<double>(r.xMin), static_cast<double>(r.yMin), static_cast<double>(r.xMax),
            static_cast<double>(r.yMax)};
}

render::BlendMode ToRender(swf::BlendMode mode) {
    return render::BlendModeFromCode(static_cast<uint8_t>(mode));
}

render::SpreadMode ToRender(swf::SpreadMode mode) {
    switch (mode) {
        case swf::SpreadMode::Reflect:
            return render::SpreadMode::Reflect;
        case swf::SpreadMode::Repeat:
            return render::SpreadMode::Repeat;
        default:
            return render::SpreadMode::Pad;
    }
}

render::InterpolationMode ToRender(swf::InterpolationMode mode) {
    return mode == swf::InterpolationMode::LinearRgb ? render::InterpolationMode::LinearRgb
                                                     : render::InterpolationMode::Rgb;
}

namespace {

render::Filter Convert(const swf::DropShadowFilter& f) {
    render::DropShadowFilter out;
    out.color = ToRender(f.color);
    out.blurX = f.blurX;
    out.blurY = f.blurY;
    out.angle = f.angle;
    out.distance = f.distance;
    out.strength = f.strength;
    out.passes = f.passes;
    out.inner = f.innerShadow;
    out.knockout = f.knockout;
    out.hideObject = !f.compositeSource;
    return out;
}

render::Filter Convert(const swf::BlurFilter& f) {
    render::BlurFilter out;
    out.blurX = f.blurX;
    out.blurY = f.blurY;
    out.passes = f.passes;
    return out;
}

render::Filter Convert(const swf::GlowFilter& f) {
    render::GlowFilter out;
    out.color = ToRender(f.color);
    out.blurX = f.blurX;
    out.blurY = f.blurY;
    out.strength = f.strength;
    out.passes = f.passes;
    out.inner = f.innerGlow;
    out.knockout = f.knockout;
    out.hideObject = !f.compositeSource;
    return out;
}

render::Filter Convert(const swf::BevelFilter& f) {
    render::BevelFilter out;
    out.highlightColor = ToRender(f.highlightColor);
    out.shadowColor = ToRender(f.shadowColor);
    out.blurX = f.blurX;
    out.blurY = f.blurY;
    out.angle = f.angle;
    out.distance = f.distance;
    out.strength = f.strength;
    out.passes = f.passes;
    out.inner = f.innerShadow;
    out.knockout = f.knockout;
    out.onTop = f.onTop;
    return out;
}

render::Filter ConvertGradient(const swf::GradientFilter& f, render::GradientFilter::Kind kind) {
    render::GradientFilter out;
    out.kind = kind;
    for (const auto& stop : f.stops) out.stops.push_back({stop.ratio, ToRender(stop.color)});
    out.blurX = f.blurX;
    out.blurY = f.blurY;
    out.angle = f.angle;
    out.distance = f.distance;
    out.strength = f.strength;
    out.passes = f.passes;
    out.inner = f.innerShadow;
    out.knockout = f.knockout;
    out.onTop = f.onTop;
    return out;
}

render::Filter Convert(const swf::ConvolutionFilter& f) {
    render::ConvolutionFilter out;
    out.matrixX = f.matrixX;
    out.matrixY = f.matrixY;
    out.matrix = f.matrix;
    out.matrix.resize(size_t(f.matrixX) * f.matrixY, 0.0f);
    out.divisor = f.divisor;
    out.bias = f.bias;
    out.defaultColor = ToRender(f.defaultColor);
    out.clamp = f.clamp;
    out.preserveAlpha = f.preserveAlpha;
    return out;
}

render::Filter Convert(const swf::ColorMatrixFilter& f) {
    render::ColorMatrixFilter out;
    out.matrix = f.matrix;
    return out;
}

}  // namespace

std::vector<render::Filter> ToRender(const std::vector<swf::Filter>& filters) {
    std::vector<render::Filter> out;
    out.reserve(filters.size());
    for (const auto& filter : filters) {
        std::visit(
            [&](const auto& f) {
                using T = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<T, swf::GradientGlowFilter>) {
                    out.push_back(ConvertGradient(f, render::GradientFilter::Kind::Glow));
                } else if constexpr (std::is_same_v<T, swf::GradientBevelFilter>) {
                    out.push_back(ConvertGradient(f, render::GradientFilter::Kind::Bevel));
                } else {
                    out.push_back(Convert(f));
                }
            },
            filter);
    }
    return out;
}

}  // namespace flash::display
