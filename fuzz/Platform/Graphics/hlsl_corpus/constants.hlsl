row_major float3x4 rm;
float2x3 cm;
float3 arr[3];
int iv;
bool bv;
float4 main(float4 p : POSITION, float3 n : NORMAL0) : POSITION { return p + rm[0] + float4(cm[1], 0) + arr[2].xyzz + iv + bv + n.xyzz; }
