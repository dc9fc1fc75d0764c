sampler2D ql_BaseTexture : register(s1);
float4 tint : register(c3);
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 { return tex2D(ql_BaseTexture, uv) * col * tint; }
