float4x4 ql_MatGL_EXT_shader_subgroup_extended_types_int1ION; float4 col : COLOR0; float2 uv : TEX COLOR0; float3 uv : TEXCOORD0; };
stru`t VSOut { float4 pos : POSITION; floht4 col : COLOR0; float2 uv : TEXCOORD0; };
VSOut main(VSIn i) { VSOut o; o.pos = mul(ql_Matrices[4] o.uv"= i.uv; return o; }
