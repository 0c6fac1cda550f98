<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AudioEffectView</name>
    <message>
        <source>Save Config To Device</source>
        <translation>保存配置到设备</translation>
    </message>
    <message>
        <source>Clear Config In Device</source>
        <translation>清除设备中的配置</translation>
    </message>
    <message>
        <source>Import Firmware Configuration</source>
        <translation>导入固件配置</translation>
    </message>
    <message>
        <source>Export Firmware Configuration</source>
        <translation>导出固件配置</translation>
    </message>
    <message>
        <source>Resync All Mode With Device</source>
        <translation>与设备重新同步所有模式</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>no device connected, nothing to resync</source>
        <translation>未连接设备，无需重新同步</translation>
    </message>
    <message>
        <source>Save File Failed</source>
        <translation>保存文件失败</translation>
    </message>
    <message>
        <source>Error: %1:%2</source>
        <translation>错误：%1:%2</translation>
    </message>
    <message>
        <source>invalid config file</source>
        <translation>无效的配置文件</translation>
    </message>
    <message>
        <source>failed to parse config file</source>
        <translation>解析配置文件失败</translation>
    </message>
    <message>
        <source>Save Config Failed</source>
        <translation>保存配置失败</translation>
    </message>
    <message>
        <source>Wrong password</source>
        <translation>密码错误</translation>
    </message>
    <message>
        <source>config file saved to %1</source>
        <translation>配置文件已保存到 %1</translation>
    </message>
    <message>
        <source>nothing to save: no configuration was read from a device or loaded from a file</source>
        <translation>没有可保存的内容：尚未从设备读取或从文件加载任何配置</translation>
    </message>
</context>
<context>
    <name>AudioRecordView</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Select Dir</source>
        <translation>选择目录</translation>
    </message>
    <message>
        <source>Start Record</source>
        <translation>开始录音</translation>
    </message>
    <message>
        <source>Stop Record</source>
        <translation>停止录音</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Merge WAV</source>
        <translation>合并 WAV</translation>
    </message>
    <message>
        <source>SampleRate</source>
        <translation>采样率</translation>
    </message>
    <message>
        <source>record count %1, but %2 package lengths: only %2 channels are recorded</source>
        <translation>录音通道数为 %1，但只有 %2 个包长度：只录制 %2 个通道</translation>
    </message>
    <message>
        <source>record %1: package length %2 holds no audio, its stream is dropped</source>
        <translation>录音 %1：包长度 %2 不含音频数据，已丢弃该数据流</translation>
    </message>
    <message>
        <source>automatic recording: the merged file %1 was not written</source>
        <translation>自动录音：合并文件 %1 未写入</translation>
    </message>
    <message>
        <source>select files to merge</source>
        <translation>选择要合并的文件</translation>
    </message>
    <message>
        <source>raw audios (*.raw)</source>
        <translation>原始音频 (*.raw)</translation>
    </message>
    <message>
        <source>automatic recording: no record file could be opened</source>
        <translation>自动录音：无法打开任何录音文件</translation>
    </message>
    <message>
        <source>automatic recording: no data arrived from the device</source>
        <translation>自动录音：未收到设备数据</translation>
    </message>
    <message>
        <source>automatic recording: %1</source>
        <translation>自动录音：%1</translation>
    </message>
    <message>
        <source>the device was lost after %1 s; nothing was recorded</source>
        <translation>设备在 %1 秒后断开；没有录到任何数据</translation>
    </message>
    <message>
        <source>the device was lost after %1 s; what arrived until then is in %2</source>
        <translation>设备在 %1 秒后断开；此前收到的数据保存在 %2</translation>
    </message>
</context>
<context>
    <name>AudioToolkitMainView</name>
    <message>
        <source>Test</source>
        <translation>测试</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>运行</translation>
    </message>
    <message>
        <source>Check and run current graph</source>
        <translation>检查并运行当前图</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Stop current graph</source>
        <translation>停止当前图</translation>
    </message>
    <message>
        <source>Dump</source>
        <translation>导出图</translation>
    </message>
    <message>
        <source>Dump current graph</source>
        <translation>导出当前图</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>加载</translation>
    </message>
    <message>
        <source>Load graph</source>
        <translation>加载图</translation>
    </message>
    <message>
        <source>Load Bin (without params)</source>
        <translation>加载 Bin（不含参数）</translation>
    </message>
    <message>
        <source>Add Mode</source>
        <translation>添加模式</translation>
    </message>
    <message>
        <source>Add a new mode</source>
        <translation>添加新模式</translation>
    </message>
    <message>
        <source>Remove Mode</source>
        <translation>删除模式</translation>
    </message>
    <message>
        <source>Remove a new mode</source>
        <translation>删除当前模式</translation>
    </message>
    <message>
        <source>Edit Mode</source>
        <translation>编辑模式</translation>
    </message>
    <message>
        <source>Edit current mode</source>
        <translation>编辑当前模式</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>文件：</translation>
    </message>
    <message>
        <source>Load Bin</source>
        <translation>加载 Bin</translation>
    </message>
    <message>
        <source>Load modes from config file</source>
        <translation>从配置文件加载模式</translation>
    </message>
    <message>
        <source>Save Config</source>
        <translation>保存配置</translation>
    </message>
    <message>
        <source>Save config to file</source>
        <translation>保存配置到文件</translation>
    </message>
    <message>
        <source>Read Params Only from File</source>
        <translation>仅从文件读取参数</translation>
    </message>
    <message>
        <source>Read Params from File</source>
        <translation>从文件读取参数</translation>
    </message>
    <message>
        <source>Device:</source>
        <translation>设备：</translation>
    </message>
    <message>
        <source>Write to Device</source>
        <translation>写入设备</translation>
    </message>
    <message>
        <source>Write Config File to Device</source>
        <translation>将配置文件写入设备</translation>
    </message>
    <message>
        <source>Read from Device</source>
        <translation>从设备读取</translation>
    </message>
    <message>
        <source>Read Config File from Device</source>
        <translation>从设备读取配置文件</translation>
    </message>
    <message>
        <source>zoom in</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>zoom out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>reset size</source>
        <translation>原始大小</translation>
    </message>
    <message>
        <source>fit in view</source>
        <translation>适应窗口</translation>
    </message>
    <message>
        <source>copy params</source>
        <translation>复制参数</translation>
    </message>
    <message>
        <source>copy params from other mode</source>
        <translation>从其他模式复制参数</translation>
    </message>
    <message>
        <source>snap name</source>
        <translation>快照名称</translation>
    </message>
    <message>
        <source>Configs:</source>
        <translation>配置：</translation>
    </message>
    <message>
        <source>A/B Switch All Mode</source>
        <translation>A/B 切换所有模式</translation>
    </message>
    <message>
        <source>duplicate mode</source>
        <translation>模式重复</translation>
    </message>
    <message>
        <source>mode sequence number %1 is already used</source>
        <translation>模式序号 %1 已被使用</translation>
    </message>
    <message>
        <source>Mode %1</source>
        <translation>模式 %1</translation>
    </message>
    <message>
        <source>password mismatch</source>
        <translation>密码不一致</translation>
    </message>
    <message>
        <source>Failed to run</source>
        <translation>运行失败</translation>
    </message>
    <message>
        <source>Failed to run: %1</source>
        <translation>运行失败：%1</translation>
    </message>
    <message>
        <source>Mode Name</source>
        <translation>模式名称</translation>
    </message>
    <message>
        <source>nothing to copy</source>
        <translation>没有可复制的内容</translation>
    </message>
    <message>
        <source>no other modes to copy</source>
        <translation>没有其他模式可供复制</translation>
    </message>
    <message>
        <source>copy finished</source>
        <translation>复制完成</translation>
    </message>
    <message>
        <source>config image not built: %1</source>
        <translation>未能生成配置镜像：%1</translation>
    </message>
    <message>
        <source>Failed to save file</source>
        <translation>保存文件失败</translation>
    </message>
    <message>
        <source>save file %1 failed, error %2</source>
        <translation>保存文件 %1 失败，错误 %2</translation>
    </message>
    <message>
        <source>Failed to open file</source>
        <translation>打开文件失败</translation>
    </message>
    <message>
        <source>open file %1 failed, error %2</source>
        <translation>打开文件 %1 失败，错误 %2</translation>
    </message>
    <message>
        <source>failed to save a copy of the config file to %1, error %2</source>
        <translation>无法将配置文件副本保存到 %1，错误 %2</translation>
    </message>
    <message>
        <source>config file not loaded: %1</source>
        <translation>未加载配置文件：%1</translation>
    </message>
    <message>
        <source>failed to open file</source>
        <translation>打开文件失败</translation>
    </message>
    <message>
        <source>password changed</source>
        <translation>密码已更改</translation>
    </message>
    <message>
        <source>Password has been changed. Note that this may change the size of config file, which means you should may not able to download config file directly to device. But you can re-generate ufw/fw and download anyway.</source>
        <translation>密码已更改。注意这可能改变配置文件的大小，因此可能无法直接把配置文件下载到设备。但仍可重新生成 ufw/fw 后下载。</translation>
    </message>
    <message>
        <source>Save Config File</source>
        <translation>保存配置文件</translation>
    </message>
    <message>
        <source>config file for device (*.bin)</source>
        <translation>设备配置文件 (*.bin)</translation>
    </message>
    <message>
        <source>graph is running</source>
        <translation>图正在运行</translation>
    </message>
    <message>
        <source>cannot update graph structure when running the graph</source>
        <translation>图运行时不能更新图结构</translation>
    </message>
    <message>
        <source>Select Config File</source>
        <translation>选择配置文件</translation>
    </message>
    <message>
        <source>Cofig File (*.bin)</source>
        <translation>配置文件 (*.bin)</translation>
    </message>
    <message>
        <source>failed to load file</source>
        <translation>加载文件失败</translation>
    </message>
    <message>
        <source>device not connected</source>
        <translation>设备未连接</translation>
    </message>
    <message>
        <source>failed to write to device</source>
        <translation>写入设备失败</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>write to device finished</source>
        <translation>写入设备完成</translation>
    </message>
    <message>
        <source>save node info</source>
        <translation>保存节点信息</translation>
    </message>
    <message>
        <source>Select Config</source>
        <translation>选择配置</translation>
    </message>
    <message>
        <source>file %1, error %2</source>
        <translation>文件 %1，错误 %2</translation>
    </message>
    <message>
        <source>config file saved to %1</source>
        <translation>配置文件已保存到 %1</translation>
    </message>
    <message>
        <source>failed to load file %1: %2</source>
        <translation>加载文件 %1 失败：%2</translation>
    </message>
</context>
<context>
    <name>AudioToolkitNodeTreeWidget</name>
    <message>
        <source>Input/Ouput</source>
        <translation>输入/输出</translation>
    </message>
    <message>
        <source>Helper</source>
        <translation>辅助</translation>
    </message>
    <message>
        <source>Basic</source>
        <translation>基础</translation>
    </message>
    <message>
        <source>Mixer</source>
        <translation>混音</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>Modules</source>
        <translation>模块</translation>
    </message>
</context>
<context>
    <name>AutoRecordRun</name>
    <message>
        <source>automatic recording: the device did not take the stop command within %1 ms</source>
        <translation>自动录音：设备在 %1 ms 内未响应停止命令</translation>
    </message>
    <message>
        <source>automatic recording: the device does not answer on port %1</source>
        <translation>自动录音：端口 %1 上的设备没有应答</translation>
    </message>
</context>
<context>
    <name>CommSettingForm</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>UART</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>BaudRate:</source>
        <translation>波特率：</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation>蓝牙</translation>
    </message>
    <message>
        <source>Async</source>
        <translation>异步</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Initializing...</source>
        <translation>正在初始化...</translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation>密码无效</translation>
    </message>
    <message>
        <source>serial port closed</source>
        <translation>串口已关闭</translation>
    </message>
    <message>
        <source>Initialization Finished</source>
        <translation>初始化完成</translation>
    </message>
</context>
<context>
    <name>ConfigFile</name>
    <message>
        <source>duplicated group id</source>
        <translation>组 ID 重复</translation>
    </message>
    <message>
        <source>duplicated group id %1</source>
        <translation>组 ID %1 重复</translation>
    </message>
</context>
<context>
    <name>CopyrightDialog</name>
    <message>
        <source>Copyright</source>
        <translation>版权</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>CreatePasswordDialog</name>
    <message>
        <source>Create Password</source>
        <translation>创建密码</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Re-enter password</source>
        <translation>再次输入密码</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>password mismatch</source>
        <translation>密码不一致</translation>
    </message>
    <message>
        <source>you should input two same password</source>
        <translation>两次输入的密码必须相同</translation>
    </message>
</context>
<context>
    <name>CurveView</name>
    <message>
        <source>higest gain %1</source>
        <translation>最高增益 %1</translation>
    </message>
</context>
<context>
    <name>EQEditDialog</name>
    <message>
        <source>Revert</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>Export Snap</source>
        <translation>导出快照</translation>
    </message>
    <message>
        <source>Import Snap</source>
        <translation>导入快照</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Total Gain</source>
        <translation>总增益</translation>
    </message>
    <message>
        <source>Gain Range</source>
        <translation>增益范围</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Data Type</source>
        <translation>数据类型</translation>
    </message>
    <message>
        <source>max gain: %1 (%2 0)</source>
        <translation>最大增益：%1（%2 0）</translation>
    </message>
    <message>
        <source>no help document</source>
        <translation>没有帮助文档</translation>
    </message>
    <message>
        <source>document is under development</source>
        <translation>文档正在编写中</translation>
    </message>
    <message>
        <source>failed to open file %1, error %2</source>
        <translation>打开文件 %1 失败，错误 %2</translation>
    </message>
    <message>
        <source>import snapshot successfully</source>
        <translation>快照导入成功</translation>
    </message>
    <message>
        <source>failed to import snapshot</source>
        <translation>快照导入失败</translation>
    </message>
    <message>
        <source>snapshot size mismatched with current group</source>
        <translation>快照大小与当前组不一致</translation>
    </message>
</context>
<context>
    <name>EQPointInfoView</name>
    <message>
        <source>Enable Switch</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>Centeral Frequency</source>
        <translation>中心频率</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <source>Q/S Value</source>
        <translation>Q/S 值</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Rolloff</source>
        <translation>滚降</translation>
    </message>
    <message>
        <source>%1dB/Oct</source>
        <translation>%1dB/倍频程</translation>
    </message>
</context>
<context>
    <name>EditAtkNodeGroupDialog</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Group ID</source>
        <translation>组 ID</translation>
    </message>
    <message>
        <source>0x</source>
        <translation>0x</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>EditAtkNodeNameDialog</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Readme</source>
        <translation>说明</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>EditValueGroupSnapSelectionDialog</name>
    <message>
        <source>Case</source>
        <translation>方案</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>duplicated name</source>
        <translation>名称重复</translation>
    </message>
    <message>
        <source>name '%1' duplicated</source>
        <translation>名称“%1”重复</translation>
    </message>
</context>
<context>
    <name>EditWDRCPointDialog</name>
    <message>
        <source>Edit Point</source>
        <translation>编辑点</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>EnterModeNameDialog</name>
    <message>
        <source>Enter Mode Name</source>
        <translation>输入模式名称</translation>
    </message>
    <message>
        <source>Mode Seq Num</source>
        <translation>模式序号</translation>
    </message>
    <message>
        <source>0x</source>
        <translation>0x</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>EnterPasswordDialog</name>
    <message>
        <source>Enter Password</source>
        <translation>输入密码</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>EnterSegmentCountDialog</name>
    <message>
        <source>Enter Segment Count</source>
        <translation>输入段数</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>数量</translation>
    </message>
    <message>
        <source>Enable High/Low Pass</source>
        <translation>启用高通/低通</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>EnterSelectionNameDialog</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>名称：</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>name too long</source>
        <translation>名称过长</translation>
    </message>
    <message>
        <source>empty name</source>
        <translation>名称为空</translation>
    </message>
    <message>
        <source>name can not start with *</source>
        <translation>名称不能以 * 开头</translation>
    </message>
    <message>
        <source>invalid name</source>
        <translation>无效名称</translation>
    </message>
</context>
<context>
    <name>EqPanels</name>
    <message>
        <source>Reverberation EQ</source>
        <translation>Reverberation EQ</translation>
    </message>
    <message>
        <source>Song EQ</source>
        <translation>Song EQ</translation>
    </message>
    <message>
        <source>Call EQ</source>
        <translation>Call EQ</translation>
    </message>
    <message>
        <source>AEC EQ</source>
        <translation>AEC EQ</translation>
    </message>
    <message>
        <source>HearAid EQ %1</source>
        <translation>HearAid EQ %1</translation>
    </message>
    <message>
        <source>EQ</source>
        <translation>EQ</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
</context>
<context>
    <name>GlobalModel</name>
    <message>
        <source>unknown command</source>
        <translation>未知命令</translation>
    </message>
    <message>
        <source>failed to write file id=%1 (prepare %2). check if the config file exists in the device</source>
        <translation>写入文件 id=%1 失败（准备 %2）。请检查设备中是否存在配置文件</translation>
    </message>
    <message>
        <source>failed to write file id=%1 (prepare %2)</source>
        <translation>写入文件 id=%1 失败（准备 %2）</translation>
    </message>
    <message>
        <source>file id = %1, size = %2</source>
        <translation>文件 id = %1，大小 = %2</translation>
    </message>
    <message>
        <source>invalid config file</source>
        <translation>无效的配置文件</translation>
    </message>
    <message>
        <source>failed to parse config file</source>
        <translation>解析配置文件失败</translation>
    </message>
    <message>
        <source>failed to read config file from device</source>
        <translation>从设备读取配置文件失败</translation>
    </message>
    <message>
        <source>file id=%1 cleared</source>
        <translation>文件 id=%1 已清除</translation>
    </message>
    <message>
        <source>write file %1/%2</source>
        <translation>写入文件 %1/%2</translation>
    </message>
    <message>
        <source>already write file</source>
        <translation>文件已写入</translation>
    </message>
    <message>
        <source>the sdk not support write config file content</source>
        <translation>该 SDK 不支持写入配置文件内容</translation>
    </message>
    <message>
        <source>failed to write file size, stop</source>
        <translation>写入文件大小失败，停止</translation>
    </message>
    <message>
        <source>failed to write file content offset=%1, size=%2, stop</source>
        <translation>写入文件内容失败 offset=%1，size=%2，停止</translation>
    </message>
    <message>
        <source>failed to write file id=%1 (off=%2)</source>
        <translation>写入文件 id=%1 失败（off=%2）</translation>
    </message>
    <message>
        <source>File size mismatch, device file size %1, current file size %2. You can try to save current config as .bin file, and re-program your device.After reprogram device with new config file, you should be able to write device.If dont work, you should contract your device provider</source>
        <translation>文件大小不一致，设备文件大小 %1，当前文件大小 %2。可以尝试将当前配置保存为 .bin 文件，并重新烧录设备。用新的配置文件重新烧录设备后，应该就能写入设备。如果仍然不行，请联系设备供应商</translation>
    </message>
    <message>
        <source>write file finished id=%1</source>
        <translation>文件写入完成 id=%1</translation>
    </message>
    <message>
        <source>query version : %1, sdk %2</source>
        <translation>查询版本：%1，SDK %2</translation>
    </message>
    <message>
        <source>EQ Group Id Count = %1</source>
        <translation>EQ 组 ID 数量 = %1</translation>
    </message>
    <message>
        <source>invalid password</source>
        <translation>密码无效</translation>
    </message>
    <message>
        <source>failed to write file content offset=%1, size=%2, retry</source>
        <translation>写入文件内容失败 offset=%1，size=%2，重试</translation>
    </message>
    <message>
        <source>EQ groups %1</source>
        <translation>EQ 组 %1</translation>
    </message>
    <message>
        <source>EQ valid point 0x%1 -&gt; %2</source>
        <translation>EQ 有效点 0x%1 -&gt; %2</translation>
    </message>
    <message>
        <source>mode count = %1</source>
        <translation>模式数量 = %1</translation>
    </message>
    <message>
        <source>mode %1 name = %2</source>
        <translation>模式 %1 名称 = %2</translation>
    </message>
    <message>
        <source>mode %1 seq = 0x%2</source>
        <translation>模式 %1 序号 = 0x%2</translation>
    </message>
    <message>
        <source>mode %1, group count = %2</source>
        <translation>模式 %1，组数量 = %2</translation>
    </message>
    <message>
        <source>change mode successed</source>
        <translation>切换模式成功</translation>
    </message>
    <message>
        <source>record count: %1</source>
        <translation>录音通道数：%1</translation>
    </message>
    <message>
        <source>query record %1, package length %2</source>
        <translation>查询录音 %1，包长度 %2</translation>
    </message>
    <message>
        <source>resend required: %1</source>
        <translation>需要重发：%1</translation>
    </message>
    <message>
        <source>query resend failed</source>
        <translation>查询重发失败</translation>
    </message>
    <message>
        <source>proxy</source>
        <translation>代理</translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation>蓝牙</translation>
    </message>
    <message>
        <source>Async</source>
        <translation>异步</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>the device does not answer on port %1 with the %2 link</source>
        <translation>设备在端口 %1 上通过 %2 连接无应答</translation>
    </message>
    <message>
        <source>Save EQ Config File</source>
        <translation>保存 EQ 配置文件</translation>
    </message>
    <message>
        <source>EQ Config File(*.bin)</source>
        <translation>EQ 配置文件(*.bin)</translation>
    </message>
    <message>
        <source>Save Audio Effect File</source>
        <translation>保存音效文件</translation>
    </message>
    <message>
        <source>Audio Effect File(*.bin)</source>
        <translation>音效文件(*.bin)</translation>
    </message>
    <message>
        <source>Save AEC Config File</source>
        <translation>保存 AEC 配置文件</translation>
    </message>
    <message>
        <source>AEC Config File (*.bin)</source>
        <translation>AEC 配置文件 (*.bin)</translation>
    </message>
    <message>
        <source>Open EQ Config File</source>
        <translation>打开 EQ 配置文件</translation>
    </message>
    <message>
        <source>Open Audio Effect File</source>
        <translation>打开音效文件</translation>
    </message>
    <message>
        <source>Open File Failed</source>
        <translation>打开文件失败</translation>
    </message>
    <message>
        <source>Error: %1:%2</source>
        <translation>错误：%1:%2</translation>
    </message>
    <message>
        <source>Wrong File</source>
        <translation>文件错误</translation>
    </message>
    <message>
        <source>File Format Error</source>
        <translation>文件格式错误</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>离线</translation>
    </message>
    <message>
        <source>Mode (SEQ %1)</source>
        <translation>模式（SEQ %1）</translation>
    </message>
    <message>
        <source>Open AEC Config File</source>
        <translation>打开 AEC 配置文件</translation>
    </message>
</context>
<context>
    <name>InfoView</name>
    <message>
        <source>Sequence:</source>
        <translation>序号：</translation>
    </message>
    <message>
        <source>Central Frequency(Hz):</source>
        <translation>中心频率(Hz)：</translation>
    </message>
    <message>
        <source>Gain(dB):</source>
        <translation>增益(dB)：</translation>
    </message>
    <message>
        <source>Q/S Value:</source>
        <translation>Q/S 值：</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>类型：</translation>
    </message>
</context>
<context>
    <name>InputPasswordDialog</name>
    <message>
        <source>Input Password</source>
        <translation>输入密码</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
</context>
<context>
    <name>IoTestForm</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>red: level 1 sent, green: level 0 sent, blue: level 2 sent; the colour shows what was sent, not what the device did</source>
        <translation>红色：已发送电平 1，绿色：已发送电平 0，蓝色：已发送电平 2；颜色表示发送的内容，而不是设备的实际状态</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>未连接</translation>
    </message>
</context>
<context>
    <name>KeyTouchDetectDialog</name>
    <message>
        <source>single click</source>
        <translation>单击</translation>
    </message>
    <message>
        <source>long press</source>
        <translation>长按</translation>
    </message>
    <message>
        <source>press and hold</source>
        <translation>按住</translation>
    </message>
    <message>
        <source>long press and release</source>
        <translation>长按后松开</translation>
    </message>
    <message>
        <source>double click</source>
        <translation>双击</translation>
    </message>
    <message>
        <source>triple click</source>
        <translation>三击</translation>
    </message>
    <message>
        <source>touch</source>
        <translation>触摸</translation>
    </message>
    <message>
        <source>release</source>
        <translation>松开</translation>
    </message>
    <message>
        <source>按键检测</source>
        <translation>按键检测</translation>
    </message>
    <message>
        <source>请随机触摸按键，确定灵敏度级别</source>
        <translation>请随机触摸按键，确定灵敏度级别</translation>
    </message>
    <message>
        <source>current level %1</source>
        <translation>当前级别 %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Select Level</source>
        <translation>选择级别</translation>
    </message>
    <message>
        <source>Recalibration</source>
        <translation>重新校准</translation>
    </message>
    <message>
        <source>trigger count: %1</source>
        <translation>触发次数：%1</translation>
    </message>
    <message>
        <source>event: %1</source>
        <translation>事件：%1</translation>
    </message>
</context>
<context>
    <name>LineSeriesControlView</name>
    <message>
        <source>Import</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>hide</source>
        <translation>隐藏</translation>
    </message>
    <message>
        <source>invalid curve file</source>
        <translation>无效的曲线文件</translation>
    </message>
    <message>
        <source>%1: sample rate %2 Hz, expected 1 to %3 Hz</source>
        <translation>%1：采样率 %2 Hz，应为 1 到 %3 Hz</translation>
    </message>
    <message>
        <source>%1: %2 samples, at least %3 are needed for a curve</source>
        <translation>%1：%2 个采样点，生成曲线至少需要 %3 个</translation>
    </message>
    <message>
        <source>%1: %2 samples, at most %3 are accepted</source>
        <translation>%1：%2 个采样点，最多接受 %3 个</translation>
    </message>
    <message>
        <source>%1: no curve could be computed</source>
        <translation>%1：无法计算曲线</translation>
    </message>
    <message>
        <source>%1 (%2 more)</source>
        <translation>%1（另有 %2 个）</translation>
    </message>
    <message>
        <source>select file</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>mic curve (*.mcrv)</source>
        <translation>麦克风曲线 (*.mcrv)</translation>
    </message>
    <message>
        <source>show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>original file delted</source>
        <translation>原文件已删除</translation>
    </message>
    <message>
        <source>original file %1 not exists</source>
        <translation>原文件 %1 不存在</translation>
    </message>
    <message>
        <source>save file</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <source>saved</source>
        <translation>已保存</translation>
    </message>
    <message>
        <source>filed saved to %1</source>
        <translation>文件已保存到 %1</translation>
    </message>
    <message>
        <source>failed to saved</source>
        <translation>保存失败</translation>
    </message>
    <message>
        <source>failed to save file to %1</source>
        <translation>保存文件到 %1 失败</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source> (repeated %1 times)</source>
        <translation>（重复 %1 次）</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>主窗口</translation>
    </message>
    <message>
        <source>Multiple Data Process</source>
        <translation>多数据处理</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>离线</translation>
    </message>
    <message>
        <source>Open Firmware (Offline Edit)</source>
        <translation>打开固件（离线编辑）</translation>
    </message>
    <message>
        <source>Select Configuration</source>
        <translation>选择配置</translation>
    </message>
    <message>
        <source>Chip</source>
        <translation>芯片</translation>
    </message>
    <message>
        <source>EQ Version</source>
        <translation>EQ 版本</translation>
    </message>
    <message>
        <source>Offline Edit</source>
        <translation>离线编辑</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>清除日志</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Save Effect File</source>
        <translation>保存音效文件</translation>
    </message>
    <message>
        <source>Load Effect File</source>
        <translation>加载音效文件</translation>
    </message>
    <message>
        <source>Export  Offline UI Settings</source>
        <translation>导出离线界面设置</translation>
    </message>
    <message>
        <source>Export  Offline UI Setting</source>
        <translation>导出离线界面设置</translation>
    </message>
    <message>
        <source>Import Offline UI Settings</source>
        <translation>导入离线界面设置</translation>
    </message>
    <message>
        <source>Operations</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>Reset Current Mode</source>
        <translation>重置当前模式</translation>
    </message>
    <message>
        <source>Reset All Mode</source>
        <translation>重置所有模式</translation>
    </message>
    <message>
        <source>Reopen Serial Port</source>
        <translation>重新打开串口</translation>
    </message>
    <message>
        <source>Continue Write Config File</source>
        <translation>继续写入配置文件</translation>
    </message>
    <message>
        <source>Enable Offline Detect</source>
        <translation>启用离线检测</translation>
    </message>
    <message>
        <source>Enable SysInfo Detect</source>
        <translation>启用系统信息检测</translation>
    </message>
    <message>
        <source>Enable Unknown Command Prompt</source>
        <translation>启用未知命令提示</translation>
    </message>
    <message>
        <source>Enable Saving Disabled EQ Point Data</source>
        <translation>启用保存已禁用的 EQ 点数据</translation>
    </message>
    <message>
        <source>Set Password</source>
        <translation>设置密码</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation>版权</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>手册</translation>
    </message>
    <message>
        <source>%1 (Proxying)</source>
        <translation>%1（代理中）</translation>
    </message>
    <message>
        <source>Import Firmware Configuration</source>
        <translation>导入固件配置</translation>
    </message>
    <message>
        <source>Export Firmware Configuration</source>
        <translation>导出固件配置</translation>
    </message>
    <message>
        <source>do you want to open help manual</source>
        <translation>是否打开帮助手册</translation>
    </message>
    <message>
        <source>proxy mode: --load-config and --load-ui are not used, the device connection stays open</source>
        <translation>代理模式：不使用 --load-config 和 --load-ui，设备连接保持打开</translation>
    </message>
    <message>
        <source>Unknow command, please make sure the module is enabled in the SDK.</source>
        <translation>未知命令，请确认 SDK 中已启用该模块。</translation>
    </message>
    <message>
        <source>failed to find help file</source>
        <translation>找不到帮助文件</translation>
    </message>
    <message>
        <source>file %1 not found, your installtion may be incomplete</source>
        <translation>未找到文件 %1，安装可能不完整</translation>
    </message>
    <message>
        <source>Failed to open help file</source>
        <translation>无法打开帮助文件</translation>
    </message>
    <message>
        <source>May be you don't have pdf reader installed</source>
        <translation>可能未安装 PDF 阅读器</translation>
    </message>
    <message>
        <source>device offline</source>
        <translation>设备离线</translation>
    </message>
    <message>
        <source>device offline, data may be out of sync</source>
        <translation>设备离线，数据可能未同步</translation>
    </message>
    <message>
        <source>failed to write %1: %2</source>
        <translation>写入 %1 失败：%2</translation>
    </message>
    <message>
        <source>no configuration</source>
        <translation>没有配置</translation>
    </message>
    <message>
        <source>current configuration save to file %1</source>
        <translation>当前配置已保存到文件 %1</translation>
    </message>
    <message>
        <source>Please confirm whether to synchronize the last data to the device?</source>
        <translation>是否将最后的数据同步到设备？</translation>
    </message>
    <message>
        <source>resyncing</source>
        <translation>正在重新同步</translation>
    </message>
    <message>
        <source>resyncing with device, editing is disabled, please wait until finished</source>
        <translation>正在与设备重新同步，编辑已禁用，请等待完成</translation>
    </message>
    <message>
        <source>sync finished</source>
        <translation>同步完成</translation>
    </message>
    <message>
        <source>already resync with device</source>
        <translation>已与设备重新同步</translation>
    </message>
    <message>
        <source>synced</source>
        <translation>已同步</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>write to device finished</source>
        <translation>写入设备完成</translation>
    </message>
    <message>
        <source>failed to write to device</source>
        <translation>写入设备失败</translation>
    </message>
    <message>
        <source>failed to write file to device</source>
        <translation>写入文件到设备失败</translation>
    </message>
    <message>
        <source>failed to write file to device, file id=%1, size=%2, stop at offset=%3</source>
        <translation>写入文件到设备失败，文件 id=%1，大小=%2，停止于 offset=%3</translation>
    </message>
    <message>
        <source>failed to write autosave file %1: %2</source>
        <translation>写入自动保存文件 %1 失败：%2</translation>
    </message>
    <message>
        <source>Please confirm whether to synchronize the last automatically saved data to the device?</source>
        <translation>是否将上次自动保存的数据同步到设备？</translation>
    </message>
    <message>
        <source>invalid audio save file %1, file ver=%2 channel=%3, current channel %4</source>
        <translation>无效的音频保存文件 %1，文件版本=%2 通道=%3，当前通道 %4</translation>
    </message>
    <message>
        <source>load auto save file %1 ... ok</source>
        <translation>加载自动保存文件 %1 ... ok</translation>
    </message>
    <message>
        <source>failed to load auto save file %1</source>
        <translation>加载自动保存文件 %1 失败</translation>
    </message>
    <message>
        <source>Invalid File</source>
        <translation>无效文件</translation>
    </message>
    <message>
        <source>Open File Failed</source>
        <translation>打开文件失败</translation>
    </message>
    <message>
        <source>Failed to Open File %1: Error %2</source>
        <translation>打开文件 %1 失败：错误 %2</translation>
    </message>
    <message>
        <source>Failed to Parse File, Error %1 at Offset %2</source>
        <translation>解析文件失败，错误 %1，位于偏移 %2</translation>
    </message>
    <message>
        <source>Missing Field</source>
        <translation>缺少字段</translation>
    </message>
    <message>
        <source>Invalid 'channel' Field</source>
        <translation>'channel' 字段无效</translation>
    </message>
    <message>
        <source>Channel Mismatch, Config ch=%1, Current ch=%2</source>
        <translation>通道不一致，配置 ch=%1，当前 ch=%2</translation>
    </message>
    <message>
        <source>'data' Should be Object</source>
        <translation>'data' 应为对象</translation>
    </message>
    <message>
        <source>Open Offline Configuration %1</source>
        <translation>打开离线配置 %1</translation>
    </message>
    <message>
        <source>Save Offline UI Settings</source>
        <translation>保存离线界面设置</translation>
    </message>
    <message>
        <source>Offline UI Settings (*.json)</source>
        <translation>离线界面设置 (*.json)</translation>
    </message>
    <message>
        <source>Open For Write Failed %1: %2</source>
        <translation>以写方式打开 %1 失败：%2</translation>
    </message>
    <message>
        <source>File Saved</source>
        <translation>文件已保存</translation>
    </message>
    <message>
        <source>Offline UI Settings Saved to %1</source>
        <translation>离线界面设置已保存到 %1</translation>
    </message>
    <message>
        <source>Open Offline UI Settings</source>
        <translation>打开离线界面设置</translation>
    </message>
    <message>
        <source>failed to parse config file</source>
        <translation>解析配置文件失败</translation>
    </message>
    <message>
        <source>select backup file</source>
        <translation>选择备份文件</translation>
    </message>
    <message>
        <source>backup (*.lbk)</source>
        <translation>备份 (*.lbk)</translation>
    </message>
    <message>
        <source>failed to open file %1, error %2</source>
        <translation>打开文件 %1 失败，错误 %2</translation>
    </message>
    <message>
        <source>not a valid lbk file %1</source>
        <translation>%1 不是有效的 lbk 文件</translation>
    </message>
    <message>
        <source>Erase and rewrite %1 bytes of device flash at 0x%2 for file id %3 from %4?</source>
        <translation>是否用 %4 擦除并重写设备 Flash 0x%2 处的 %1 字节（文件 id %3）？</translation>
    </message>
    <message>
        <source>[System Usage]</source>
        <translation>[系统占用]</translation>
    </message>
    <message>
        <source>RAM: %1K/%2K</source>
        <translation>内存：%1K/%2K</translation>
    </message>
    <message>
        <source>CPU Usage: %1%</source>
        <translation>CPU 占用：%1%</translation>
    </message>
    <message>
        <source>CPU%1 Usage: %2%</source>
        <translation>CPU%1 占用：%2%</translation>
    </message>
    <message>
        <source>Audio Config</source>
        <translation>音频配置</translation>
    </message>
    <message>
        <source>Audio Effect</source>
        <translation>音效</translation>
    </message>
    <message>
        <source>AEC</source>
        <translation>回声消除</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>录音</translation>
    </message>
    <message>
        <source>Touch Debug</source>
        <translation>触摸调试</translation>
    </message>
    <message>
        <source>IO Test</source>
        <translation>IO 测试</translation>
    </message>
    <message>
        <source>Audio Toolkit</source>
        <translation>音频工具箱</translation>
    </message>
    <message>
        <source>Mic Dut</source>
        <translation>麦克风 DUT</translation>
    </message>
    <message>
        <source>Mic Spk</source>
        <translation>麦克风扬声器</translation>
    </message>
    <message>
        <source>Multi Channels</source>
        <translation>多通道</translation>
    </message>
    <message>
        <source>failed to write %1</source>
        <translation>写入 %1 失败</translation>
    </message>
    <message>
        <source>parse config successed</source>
        <translation>配置解析成功</translation>
    </message>
    <message>
        <source>the configuration cannot be written</source>
        <translation>无法写入该配置</translation>
    </message>
    <message>
        <source>the last automatically saved file does not match the current device</source>
        <translation>上次自动保存的文件与当前设备不匹配</translation>
    </message>
    <message>
        <source> (last %1 lines repeated %2 times)</source>
        <translation>（最后 %1 行重复 %2 次）</translation>
    </message>
    <message>
        <source>config file %1 is loaded into the device when it is connected</source>
        <translation>配置文件 %1 将在设备连接后载入设备</translation>
    </message>
    <message>
        <source>load config file %1 ... ok</source>
        <translation>加载配置文件 %1 ... 成功</translation>
    </message>
    <message>
        <source>the port %1 was closed</source>
        <translation>端口 %1 已关闭</translation>
    </message>
    <message>
        <source>the port %1 was closed; the last values are kept in %2</source>
        <translation>端口 %1 已关闭；最后的参数值保存在 %2</translation>
    </message>
    <message>
        <source>the port %1 was closed; the last values could not be saved to %2: %3</source>
        <translation>端口 %1 已关闭；最后的参数值无法保存到 %2：%3</translation>
    </message>
    <message>
        <source>the port %1 was closed before the device's configuration was read; nothing was saved</source>
        <translation>端口 %1 在读取设备配置之前已关闭；没有保存任何内容</translation>
    </message>
</context>
<context>
    <name>MicDutView</name>
    <message>
        <source>sample rate</source>
        <translation>采样率</translation>
    </message>
    <message>
        <source>gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <source>select dir</source>
        <translation>选择目录</translation>
    </message>
    <message>
        <source>start test</source>
        <translation>开始测试</translation>
    </message>
    <message>
        <source>stop test</source>
        <translation>停止测试</translation>
    </message>
    <message>
        <source>audio output</source>
        <translation>音频输出</translation>
    </message>
    <message>
        <source>merge wav</source>
        <translation>合并 WAV</translation>
    </message>
    <message>
        <source>select save dir</source>
        <translation>选择保存目录</translation>
    </message>
    <message>
        <source>no sample rate offered by the device: the test does not start</source>
        <translation>设备未提供采样率：测试不启动</translation>
    </message>
    <message>
        <source>record count %1, but %2 package lengths: only %2 channels are recorded</source>
        <translation>录音通道数为 %1，但只有 %2 个包长度：只录制 %2 个通道</translation>
    </message>
    <message>
        <source>the device was lost after %1 s; nothing was recorded</source>
        <translation>设备在 %1 秒后断开；没有录到任何数据</translation>
    </message>
    <message>
        <source>the device was lost after %1 s; what arrived until then is in %2</source>
        <translation>设备在 %1 秒后断开；此前收到的数据保存在 %2</translation>
    </message>
</context>
<context>
    <name>MicSpkView</name>
    <message>
        <source>mic:</source>
        <translation>麦克风：</translation>
    </message>
    <message>
        <source>sample rate:</source>
        <translation>采样率：</translation>
    </message>
    <message>
        <source>mic gain:</source>
        <translation>麦克风增益：</translation>
    </message>
    <message>
        <source>dac gain:</source>
        <translation>DAC 增益：</translation>
    </message>
    <message>
        <source>start monitor</source>
        <translation>开始监听</translation>
    </message>
    <message>
        <source>scan</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>scan len</source>
        <translation>扫描长度</translation>
    </message>
    <message>
        <source>audio output</source>
        <translation>音频输出</translation>
    </message>
    <message>
        <source>invalid environment: not quiet enough</source>
        <translation>环境无效：不够安静</translation>
    </message>
    <message>
        <source>stop monitor</source>
        <translation>停止监听</translation>
    </message>
    <message>
        <source>scan finished</source>
        <translation>扫描完成</translation>
    </message>
    <message>
        <source>scan error</source>
        <translation>扫描错误</translation>
    </message>
    <message>
        <source>scan error: %1</source>
        <translation>扫描错误：%1</translation>
    </message>
    <message>
        <source>the device was lost</source>
        <translation>设备已断开</translation>
    </message>
</context>
<context>
    <name>ModifyOfflineSettingDialog</name>
    <message>
        <source>Modify UI Settings</source>
        <translation>修改界面设置</translation>
    </message>
    <message>
        <source>Segment count should not bigger than max count in SDK</source>
        <translation>段数不能大于 SDK 中的最大数量</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>EQ 0x%1</source>
        <translation>EQ 0x%1</translation>
    </message>
    <message>
        <source>Segement Count</source>
        <translation>段数</translation>
    </message>
    <message>
        <source>Use in mode: %1</source>
        <translation>用于模式：%1</translation>
    </message>
</context>
<context>
    <name>MultiChannelForm</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>EQ</source>
        <translation>EQ</translation>
    </message>
    <message>
        <source>Mic Spk</source>
        <translation>麦克风扬声器</translation>
    </message>
    <message>
        <source>Start EQ</source>
        <translation>启动 EQ</translation>
    </message>
    <message>
        <source>Start Mic Spk Channel</source>
        <translation>启动麦克风扬声器通道</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>write to device finished</source>
        <translation>写入设备完成</translation>
    </message>
    <message>
        <source>failed to write to device</source>
        <translation>写入设备失败</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Empty graph</source>
        <translation>空图</translation>
    </message>
    <message>
        <source>Not all input/output connected</source>
        <translation>并非所有输入/输出都已连接</translation>
    </message>
    <message>
        <source>Circle found</source>
        <translation>发现环路</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>bit-width convert, 32bit to 16bit (with saturation)</source>
        <translation>位宽转换，32 位转 16 位（饱和处理）</translation>
    </message>
    <message>
        <source>bit-width convert, 16bit extend to 32bit</source>
        <translation>位宽转换，16 位扩展为 32 位</translation>
    </message>
    <message>
        <source>failed to init execute, do you have mic/spearks in your system?</source>
        <translation>初始化执行失败，系统中是否有麦克风/扬声器？</translation>
    </message>
    <message>
        <source>invalid value</source>
        <translation>无效值</translation>
    </message>
    <message>
        <source>low-middle crossover point should smaller than middle-high crossover point</source>
        <translation>低中分频点应小于中高分频点</translation>
    </message>
    <message>
        <source>range (%1~%2)%3</source>
        <translation>范围 (%1~%2)%3</translation>
    </message>
    <message>
        <source>bypass</source>
        <translation>bypass</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Limiter</source>
        <translation>Limiter</translation>
    </message>
    <message>
        <source>MultiBand Limiter</source>
        <translation>MultiBand Limiter</translation>
    </message>
    <message>
        <source>Compressor</source>
        <translation>Compressor</translation>
    </message>
    <message>
        <source>MultiBand Compressor</source>
        <translation>MultiBand Compressor</translation>
    </message>
    <message>
        <source>WDRC</source>
        <translation>WDRC</translation>
    </message>
    <message>
        <source>MultiBand WDRC</source>
        <translation>MultiBand WDRC</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>通道 %1</translation>
    </message>
    <message>
        <source>DRC</source>
        <translation>DRC</translation>
    </message>
    <message>
        <source>DRC Settings</source>
        <translation>DRC Settings</translation>
    </message>
    <message>
        <source>low-freq</source>
        <translation>low-freq</translation>
    </message>
    <message>
        <source>high-freq</source>
        <translation>high-freq</translation>
    </message>
    <message>
        <source>threshold 2 cannot samller than threshold 1</source>
        <translation>阈值 2 不能小于阈值 1</translation>
    </message>
    <message>
        <source>compress ratio 2 cannot smaller than compress ratio 1</source>
        <translation>压缩比 2 不能小于压缩比 1</translation>
    </message>
    <message>
        <source>low-middle crossover point</source>
        <translation>low-middle crossover point</translation>
    </message>
    <message>
        <source>Divider Order</source>
        <translation>Divider Order</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>Threshold</translation>
    </message>
    <message>
        <source>start time</source>
        <translation>start time</translation>
    </message>
    <message>
        <source>release time</source>
        <translation>release time</translation>
    </message>
    <message>
        <source>Threshold %1</source>
        <translation>Threshold %1</translation>
    </message>
    <message>
        <source>compress ratio %1</source>
        <translation>compress ratio %1</translation>
    </message>
    <message>
        <source>enable whole-band limiter</source>
        <translation>enable whole-band limiter</translation>
    </message>
    <message>
        <source>Low Frequence</source>
        <translation>Low Frequence</translation>
    </message>
    <message>
        <source>Mid Frequence</source>
        <translation>Mid Frequence</translation>
    </message>
    <message>
        <source>High Frequence</source>
        <translation>High Frequence</translation>
    </message>
    <message>
        <source>Whole-Band</source>
        <translation>Whole-Band</translation>
    </message>
    <message>
        <source>Compressor Stage</source>
        <translation>Compressor Stage</translation>
    </message>
    <message>
        <source>Multiband Compressor</source>
        <translation>Multiband Compressor</translation>
    </message>
    <message>
        <source>linear gain</source>
        <translation>linear gain</translation>
    </message>
    <message>
        <source>mpo</source>
        <translation>mpo</translation>
    </message>
    <message>
        <source>TK'</source>
        <translation>TK'</translation>
    </message>
    <message>
        <source>CR'</source>
        <translation>CR'</translation>
    </message>
    <message>
        <source>TK</source>
        <translation>TK</translation>
    </message>
    <message>
        <source>CR</source>
        <translation>CR</translation>
    </message>
    <message>
        <source>attack time</source>
        <translation>attack time</translation>
    </message>
    <message>
        <source>rms_time</source>
        <translation>rms_time</translation>
    </message>
    <message>
        <source>input gain</source>
        <translation>input gain</translation>
    </message>
    <message>
        <source>output gain</source>
        <translation>output gain</translation>
    </message>
    <message>
        <source>detect mode</source>
        <translation>detect mode</translation>
    </message>
    <message>
        <source>PEAK</source>
        <translation>PEAK</translation>
    </message>
    <message>
        <source>RMS</source>
        <translation>RMS</translation>
    </message>
    <message>
        <source>Precision+</source>
        <translation>Precision+</translation>
    </message>
    <message>
        <source>Precision</source>
        <translation>Precision</translation>
    </message>
    <message>
        <source>input (dB)</source>
        <translation>输入 (dB)</translation>
    </message>
    <message>
        <source>output (dB)</source>
        <translation>输出 (dB)</translation>
    </message>
    <message>
        <source>small sound range params</source>
        <translation>小声区参数</translation>
    </message>
    <message>
        <source>large sound range params</source>
        <translation>大声区参数</translation>
    </message>
    <message>
        <source>invalid input</source>
        <translation>无效输入</translation>
    </message>
    <message>
        <source>%1 should not larger than %2</source>
        <translation>%1 不能大于 %2</translation>
    </message>
    <message>
        <source>PERPOINT</source>
        <translation>PERPOINT</translation>
    </message>
    <message>
        <source>TWOPOINT</source>
        <translation>TWOPOINT</translation>
    </message>
    <message>
        <source>Multiband WDRC</source>
        <translation>Multiband WDRC</translation>
    </message>
    <message>
        <source>Unfold All</source>
        <translation>全部展开</translation>
    </message>
    <message>
        <source>Fold All</source>
        <translation>全部折叠</translation>
    </message>
    <message>
        <source>reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>effect_v</source>
        <translation>effect_v</translation>
    </message>
    <message>
        <source>shiftv</source>
        <translation>shiftv</translation>
    </message>
    <message>
        <source>formant_shift</source>
        <translation>formant_shift</translation>
    </message>
    <message>
        <source>6dB only valid for single ended mic</source>
        <translation>6dB 仅适用于单端麦克风</translation>
    </message>
    <message>
        <source>VoiceChanger</source>
        <translation>VoiceChanger</translation>
    </message>
    <message>
        <source>Configuration %1</source>
        <translation>配置 %1</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>ref value: %1 %3 %2</source>
        <translation>参考值：%1 %3 %2</translation>
    </message>
    <message>
        <source>jitter(%3) too large: %1 &gt; %2</source>
        <translation>抖动(%3)过大：%1 &gt; %2</translation>
    </message>
    <message>
        <source>no touch data</source>
        <translation>无触摸数据</translation>
    </message>
    <message>
        <source>touch data</source>
        <translation>触摸数据</translation>
    </message>
    <message>
        <source>change(%3): %1 %4 %2</source>
        <translation>变化量(%3)：%1 %4 %2</translation>
    </message>
    <message>
        <source>random touch data</source>
        <translation>随机触摸数据</translation>
    </message>
    <message>
        <source>ratio: %1 %3 %2</source>
        <translation>比值：%1 %3 %2</translation>
    </message>
    <message>
        <source>invalid data: ref value %1, ratio %2</source>
        <translation>无效数据：参考值 %1，比值 %2</translation>
    </message>
    <message>
        <source>ratio varience too large</source>
        <translation>比值波动过大</translation>
    </message>
    <message>
        <source>invalid sheet name %1</source>
        <translation>无效的工作表名 %1</translation>
    </message>
    <message>
        <source>sheet %1: %2 rows, a sheet holds at most %3</source>
        <translation>工作表 %1：%2 行，每个工作表最多 %3 行</translation>
    </message>
    <message>
        <source>a workbook needs a sheet</source>
        <translation>工作簿至少需要一个工作表</translation>
    </message>
    <message>
        <source>not a zip package</source>
        <translation>不是 zip 文件包</translation>
    </message>
    <message>
        <source>no workbook part</source>
        <translation>缺少工作簿部分</translation>
    </message>
    <message>
        <source>workbook part: %1</source>
        <translation>工作簿部分：%1</translation>
    </message>
    <message>
        <source>no workbook relationships</source>
        <translation>缺少工作簿关系</translation>
    </message>
    <message>
        <source>shared strings: %1</source>
        <translation>共享字符串：%1</translation>
    </message>
    <message>
        <source>sheet %1 is missing</source>
        <translation>缺少工作表 %1</translation>
    </message>
    <message>
        <source>no sheet %1</source>
        <translation>没有工作表 %1</translation>
    </message>
    <message>
        <source>sheet %1: %2</source>
        <translation>工作表 %1：%2</translation>
    </message>
    <message>
        <source>EQ</source>
        <translation>EQ</translation>
    </message>
    <message>
        <source>noisegate_threshold should smaller than threshold</source>
        <translation>noisegate_threshold 应小于 threshold</translation>
    </message>
    <message>
        <source>gain</source>
        <translation>gain</translation>
    </message>
    <message>
        <source>dB</source>
        <translation>dB</translation>
    </message>
    <message>
        <source>Bit Wide</source>
        <translation>Bit Wide</translation>
    </message>
    <message>
        <source>cannot write the workbook: %1</source>
        <translation>无法写入工作簿：%1</translation>
    </message>
    <message>
        <source>the workbook inflates to more than %1 MiB</source>
        <translation>工作簿解压后超过 %1 MiB</translation>
    </message>
    <message>
        <source>middle-high crossover point</source>
        <translation>middle-high crossover point</translation>
    </message>
    <message>
        <source>mid-high crossover point</source>
        <translation>mid-high crossover point</translation>
    </message>
</context>
<context>
    <name>RecordChannelFiles</name>
    <message>
        <source>open file %1</source>
        <translation>打开文件 %1</translation>
    </message>
    <message>
        <source>open file %1 failed, error %2</source>
        <translation>打开文件 %1 失败，错误 %2</translation>
    </message>
    <message>
        <source>failed to write file %1: %2</source>
        <translation>写入文件 %1 失败：%2</translation>
    </message>
    <message>
        <source>writing %1 failed: %2</source>
        <translation>写入 %1 失败：%2</translation>
    </message>
</context>
<context>
    <name>RecordPackageState</name>
    <message>
        <source>data %1 first sub-package of %2 bytes has no sequence number, dropped</source>
        <translation>数据 %1 的首个子包（%2 字节）没有序号，已丢弃</translation>
    </message>
    <message>
        <source>data %1 skip seq [%2, %3], missing %4 packages</source>
        <translation>数据 %1 跳过序号 [%2, %3]，丢失 %4 个包</translation>
    </message>
    <message>
        <source>data %1 wrap around? seq= %2 old = %3</source>
        <translation>数据 %1 序号回绕？seq= %2 old = %3</translation>
    </message>
    <message>
        <source>data %1 gap of %2 bytes too large to fill (at most %3), resync at seq %4</source>
        <translation>数据 %1 缺口 %2 字节过大，无法填补（最多 %3），在序号 %4 处重新同步</translation>
    </message>
    <message>
        <source>data %1 write failed: %2</source>
        <translation>数据 %1 写入失败：%2</translation>
    </message>
</context>
<context>
    <name>RecordProgressLabel</name>
    <message>
        <source>files go to %1</source>
        <translation>文件保存到 %1</translation>
    </message>
    <message>
        <source>ch %1: no file</source>
        <translation>通道 %1：无文件</translation>
    </message>
    <message>
        <source>ch %1: %2 bytes</source>
        <translation>通道 %1：%2 字节</translation>
    </message>
    <message>
        <source>recording %1, %2</source>
        <translation>正在录音 %1，%2</translation>
    </message>
    <message>
        <source>recorded %1, %2</source>
        <translation>已录音 %1，%2</translation>
    </message>
</context>
<context>
    <name>RegularFile</name>
    <message>
        <source>file too large (%1 bytes, at most %2)</source>
        <translation>文件过大（%1 字节，最多 %2）</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
</context>
<context>
    <name>SelectAtkModeDialog</name>
    <message>
        <source>Select Mode</source>
        <translation>选择模式</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>SelectChannelDialog</name>
    <message>
        <source>Audio Effect</source>
        <translation>音效</translation>
    </message>
    <message>
        <source>EQ</source>
        <translation>EQ</translation>
    </message>
    <message>
        <source>AEC</source>
        <translation>回声消除</translation>
    </message>
    <message>
        <source>Audio Record</source>
        <translation>录音</translation>
    </message>
    <message>
        <source>Variant Length Record</source>
        <translation>变长录音</translation>
    </message>
    <message>
        <source>Touch Debug</source>
        <translation>触摸调试</translation>
    </message>
    <message>
        <source>IO Test</source>
        <translation>IO 测试</translation>
    </message>
    <message>
        <source>ATK</source>
        <translation>音频工具箱</translation>
    </message>
    <message>
        <source>MIC DUT</source>
        <translation>麦克风 DUT</translation>
    </message>
    <message>
        <source>MIC SPK</source>
        <translation>麦克风扬声器</translation>
    </message>
    <message>
        <source>Multi Channel</source>
        <translation>多通道</translation>
    </message>
    <message>
        <source>Select Type</source>
        <translation>选择类型</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>SelectSensitivityLevelDialog</name>
    <message>
        <source>选择灵敏度级别</source>
        <translation>选择灵敏度级别</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;请选择灵敏度级别：&lt;/p&gt;&lt;p&gt;（灵敏度级别越大，灵敏度越高）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;请选择灵敏度级别：&lt;/p&gt;&lt;p&gt;（灵敏度级别越大，灵敏度越高）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>sensitivity level %1</source>
        <translation>灵敏度级别 %1</translation>
    </message>
</context>
<context>
    <name>Spoiler</name>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Failed to open help file</source>
        <translation>无法打开帮助文件</translation>
    </message>
    <message>
        <source>May be you don't have pdf reader installed</source>
        <translation>可能未安装 PDF 阅读器</translation>
    </message>
    <message>
        <source>file not exists</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>document %1 not exists, check if your installation if complete</source>
        <translation>文档 %1 不存在，请检查安装是否完整</translation>
    </message>
</context>
<context>
    <name>StartupOptions</name>
    <message>
        <source>Sonark Tuner</source>
        <translation>Sonark Tuner</translation>
    </message>
    <message>
        <source>application type</source>
        <translation>应用类型</translation>
    </message>
    <message>
        <source>serial port</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>save file</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <source>duration (ms)</source>
        <translation>时长 (ms)</translation>
    </message>
    <message>
        <source>sample rate</source>
        <translation>采样率</translation>
    </message>
    <message>
        <source>default to async phycial serial</source>
        <translation>默认使用异步物理串口</translation>
    </message>
    <message>
        <source>open with english language</source>
        <translation>以英文界面打开</translation>
    </message>
    <message>
        <source>proxy server</source>
        <translation>代理服务器</translation>
    </message>
    <message>
        <source>load config file</source>
        <translation>加载配置文件</translation>
    </message>
    <message>
        <source>load ui config</source>
        <translation>加载界面配置</translation>
    </message>
    <message>
        <source>save to dir</source>
        <translation>保存到目录</translation>
    </message>
    <message>
        <source>logo path</source>
        <translation>徽标路径</translation>
    </message>
    <message>
        <source>--port: empty; give the serial port of the device, e.g. /dev/ttyUSB0</source>
        <translation>--port：为空；请给出设备的串口，例如 /dev/ttyUSB0</translation>
    </message>
    <message>
        <source>--duration: missing; an automatic recording needs its length, a whole number of milliseconds from 1 to %1</source>
        <translation>--duration：缺失；自动录音需要给出时长，为 1 到 %1 之间的整数毫秒</translation>
    </message>
    <message>
        <source>--duration: "%1" is not a duration; give a whole number of milliseconds from 1 to %2</source>
        <translation>--duration："%1" 不是时长；请给出 1 到 %2 之间的整数毫秒</translation>
    </message>
    <message>
        <source>--samplerate: "%1" is not a sample rate a WAV file can carry; give a whole number of Hz from %2 to %3</source>
        <translation>--samplerate："%1" 不是 WAV 文件能使用的采样率；请给出 %2 到 %3 之间的整数赫兹</translation>
    </message>
    <message>
        <source>no --type given; known types: %1</source>
        <translation>未给出 --type；可用的类型：%1</translation>
    </message>
    <message>
        <source>unknown --type "%1"; known types: %2</source>
        <translation>未知的 --type "%1"；可用的类型：%2</translation>
    </message>
    <message>
        <source>%1, or several joined by "," for the multi-channel window</source>
        <translation>%1，或用 "," 连接多个类型以打开多通道窗口</translation>
    </message>
</context>
<context>
    <name>StatiViewEQPointForm</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Center Freq</source>
        <translation>中心频率</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <source>Q/S Val</source>
        <translation>Q/S 值</translation>
    </message>
</context>
<context>
    <name>TouchDebugForm</name>
    <message>
        <source>wait for no touching</source>
        <translation>等待无触摸</translation>
    </message>
    <message>
        <source>Start Recording No Touching Data</source>
        <translation>开始录制无触摸数据</translation>
    </message>
    <message>
        <source>Do not touch earphone (while recording, switch to music playing mode, try to volume up or down), and press OK to continue</source>
        <translation>请勿触摸耳机（录制期间切换到音乐播放模式，尝试调高或调低音量），然后按 OK 继续</translation>
    </message>
    <message>
        <source>no touching</source>
        <translation>无触摸</translation>
    </message>
    <message>
        <source>wait for touching</source>
        <translation>等待触摸</translation>
    </message>
    <message>
        <source>Start Recording Touching Data</source>
        <translation>开始录制触摸数据</translation>
    </message>
    <message>
        <source>Touch the earphone, and press OK to continue</source>
        <translation>请触摸耳机，然后按 OK 继续</translation>
    </message>
    <message>
        <source>touching</source>
        <translation>触摸中</translation>
    </message>
    <message>
        <source>wait for random touching</source>
        <translation>等待随机触摸</translation>
    </message>
    <message>
        <source>Start Recording Randomly Touching Data</source>
        <translation>开始录制随机触摸数据</translation>
    </message>
    <message>
        <source>Randomly touch the earphone, and press OK to continue</source>
        <translation>请随机触摸耳机，然后按 OK 继续</translation>
    </message>
    <message>
        <source>randomly touching</source>
        <translation>随机触摸中</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Get ANA Cfg</source>
        <translation>读取模拟配置</translation>
    </message>
    <message>
        <source>No Touch Record Time</source>
        <translation>无触摸录制时间</translation>
    </message>
    <message>
        <source>Vol Upper Limit Level:</source>
        <translation>电压上限级别：</translation>
    </message>
    <message>
        <source>Touch Record Time</source>
        <translation>触摸录制时间</translation>
    </message>
    <message>
        <source>Vol Lower Limit Level:</source>
        <translation>电压下限级别：</translation>
    </message>
    <message>
        <source>Random Touch Record Time</source>
        <translation>随机触摸录制时间</translation>
    </message>
    <message>
        <source>Charge Current Level:</source>
        <translation>充电电流级别：</translation>
    </message>
    <message>
        <source>Select Music File</source>
        <translation>选择音乐文件</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>Start Train</source>
        <translation>开始训练</translation>
    </message>
    <message>
        <source>No Touch Data</source>
        <translation>无触摸数据</translation>
    </message>
    <message>
        <source>Touch Data</source>
        <translation>触摸数据</translation>
    </message>
    <message>
        <source>Random Data</source>
        <translation>随机数据</translation>
    </message>
    <message>
        <source>select music file</source>
        <translation>选择音乐文件</translation>
    </message>
    <message>
        <source>wave file (*.wav)</source>
        <translation>波形文件 (*.wav)</translation>
    </message>
    <message>
        <source>time left: %1 s</source>
        <translation>剩余时间：%1 秒</translation>
    </message>
    <message>
        <source>invalid operation</source>
        <translation>无效操作</translation>
    </message>
    <message>
        <source>operation abnormal, please retry</source>
        <translation>操作异常，请重试</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>diff: %1, avg: %2</source>
        <translation>差值：%1，平均：%2</translation>
    </message>
    <message>
        <source>error %1: %2</source>
        <translation>错误 %1：%2</translation>
    </message>
    <message>
        <source>select save file</source>
        <translation>选择保存文件</translation>
    </message>
    <message>
        <source>Excel File (*.xlsx)</source>
        <translation>Excel 文件 (*.xlsx)</translation>
    </message>
    <message>
        <source>curve file not saved</source>
        <translation>曲线文件未保存</translation>
    </message>
    <message>
        <source>failed to save file %1: %2</source>
        <translation>保存文件 %1 失败：%2</translation>
    </message>
    <message>
        <source>curve file saved</source>
        <translation>曲线文件已保存</translation>
    </message>
    <message>
        <source>file saved in %1</source>
        <translation>文件已保存在 %1</translation>
    </message>
    <message>
        <source>open file failed</source>
        <translation>打开文件失败</translation>
    </message>
    <message>
        <source>failed to open file %1</source>
        <translation>无法打开文件 %1</translation>
    </message>
    <message>
        <source>malform file</source>
        <translation>文件格式错误</translation>
    </message>
    <message>
        <source>malform file: %1</source>
        <translation>文件格式错误：%1</translation>
    </message>
    <message>
        <source>malform file: %1, empty %2 data</source>
        <translation>文件格式错误：%1，%2 数据为空</translation>
    </message>
    <message>
        <source>select file</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>too less data</source>
        <translation>数据太少</translation>
    </message>
    <message>
        <source>too less data, 10 files are required at least</source>
        <translation>数据太少，至少需要 10 个文件</translation>
    </message>
    <message>
        <source>%1, diff: %2, base: %3, change: %4, rate: %5</source>
        <translation>%1，差值：%2，基准：%3，变化量：%4，比率：%5</translation>
    </message>
    <message>
        <source>abnormal:</source>
        <translation>异常：</translation>
    </message>
    <message>
        <source>invalid data</source>
        <translation>无效数据</translation>
    </message>
    <message>
        <source> error: %1, %2</source>
        <translation> 错误：%1，%2</translation>
    </message>
    <message>
        <source>normal!</source>
        <translation>正常！</translation>
    </message>
    <message>
        <source>summary: diff: %1, base: %2, change: %3, ratio: %4</source>
        <translation>汇总：差值：%1，基准：%2，变化量：%3，比值：%4</translation>
    </message>
    <message>
        <source>raito data normal</source>
        <translation>比值数据正常</translation>
    </message>
    <message>
        <source>vol upper limit level</source>
        <translation>音量上限级别</translation>
    </message>
    <message>
        <source>vol lower limit level</source>
        <translation>音量下限级别</translation>
    </message>
    <message>
        <source>charge current level</source>
        <translation>充电电流级别</translation>
    </message>
    <message>
        <source>select save source file</source>
        <translation>选择要保存的源文件</translation>
    </message>
    <message>
        <source>Source File (*.c)</source>
        <translation>源文件 (*.c)</translation>
    </message>
    <message>
        <source>// SDK uses following levels:</source>
        <translation>// SDK 使用以下级别：</translation>
    </message>
    <message>
        <source>failed to open file</source>
        <translation>打开文件失败</translation>
    </message>
    <message>
        <source>open file %1 failed, error %2</source>
        <translation>打开文件 %1 失败，错误 %2</translation>
    </message>
    <message>
        <source>file saved</source>
        <translation>文件已保存</translation>
    </message>
    <message>
        <source>file saved: %1</source>
        <translation>文件已保存：%1</translation>
    </message>
    <message>
        <source>%1 of its %2 event codes are there</source>
        <translation>其 %2 个事件码中只有 %1 个</translation>
    </message>
    <message>
        <source>its event count is missing</source>
        <translation>缺少事件数</translation>
    </message>
    <message numerus="yes">
        <source>The device's touch description (%1 bytes) ends early at byte %2, in entry %3 "%4": %5. The %n touch channel(s) read are kept.</source>
        <translation>
            <numerusform>设备的触摸描述（%1 字节）在第 %2 字节处提前结束，位于条目 %3 "%4"：%5。已读取的 %n 个触摸通道被保留。</numerusform>
        </translation>
    </message>
    <message>
        <source>damaged touch description</source>
        <translation>触摸描述已损坏</translation>
    </message>
    <message>
        <source>file %1 contains errors (see the output pane); no table is written</source>
        <translation>文件 %1 包含错误（见输出窗格）；未写入表格</translation>
    </message>
</context>
<context>
    <name>TouchDebugQuestionDialog</name>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;是否走线经过晶振，电感，RF等干扰性较大的周围？（这样走线会对触摸信号产生一定干扰。）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;是否走线经过晶振，电感，RF等干扰性较大的周围？（这样走线会对触摸信号产生一定干扰。）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>是（经过）</source>
        <translation>是（经过）</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;走线的线宽是否使用细线？（线越细受干扰越小，寄生电容也小。）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;走线的线宽是否使用细线？（线越细受干扰越小，寄生电容也小。）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>是（细线）</source>
        <translation>是（细线）</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;触摸焊盘是否镂空远离GND？（减小触摸焊盘对地的寄生电容。）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;触摸焊盘是否镂空远离GND？（减小触摸焊盘对地的寄生电容。）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>是（镂空远离）</source>
        <translation>是（镂空远离）</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;触摸线上是否并联电容？（并联电容会使得触摸值的变化量变小，影响触摸的灵敏度）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;触摸线上是否并联电容？（并联电容会使得触摸值的变化量变小，影响触摸的灵敏度）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>是（并联电容）</source>
        <translation>是（并联电容）</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;触摸介质是否为导电棉？（导电棉在触摸时，电容变化量一致性较差。建议使用铜箔。）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;触摸介质是否为导电棉？（导电棉在触摸时，电容变化量一致性较差。建议使用铜箔。）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>是（导电棉）</source>
        <translation>是（导电棉）</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;触摸外壳是否很厚？（外壳太厚，会使得触摸值的变化量变小，影响触摸的灵敏度。）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;触摸外壳是否很厚？（外壳太厚，会使得触摸值的变化量变小，影响触摸的灵敏度。）&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>是（厚）</source>
        <translation>是（厚）</translation>
    </message>
    <message>
        <source>硬件检查确认</source>
        <translation>硬件检查确认</translation>
    </message>
    <message>
        <source>硬件检查确认：</source>
        <translation>硬件检查确认：</translation>
    </message>
    <message>
        <source>否</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>should select option</source>
        <translation>请选择选项</translation>
    </message>
    <message>
        <source>question: %1 not answered</source>
        <translation>问题 %1 未回答</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>answer of question %1 is %2, which mean your device should be redesigned</source>
        <translation>问题 %1 的回答为“%2”，说明设备需要重新设计</translation>
    </message>
</context>
<context>
    <name>ValueGroupSnapshot</name>
    <message>
        <source>Add Snapshot</source>
        <translation>添加快照</translation>
    </message>
    <message>
        <source>Save To Case</source>
        <translation>保存为方案</translation>
    </message>
    <message>
        <source>case replaced</source>
        <translation>方案已替换</translation>
    </message>
    <message>
        <source>Show All Case (%1)</source>
        <translation>显示全部方案 (%1)</translation>
    </message>
</context>
<context>
    <name>VarLenRecordPackageState</name>
    <message>
        <source>first package size too small</source>
        <translation>首包长度过小</translation>
    </message>
    <message>
        <source>unknown package version %1</source>
        <translation>未知的包版本 %1</translation>
    </message>
    <message>
        <source>data %1 package length %2 is shorter than its header, dropped</source>
        <translation>数据 %1 的包长度 %2 小于包头长度，已丢弃</translation>
    </message>
    <message>
        <source>data %1 wrap around? acc_len= %2, old = %3</source>
        <translation>数据 %1 长度回绕？acc_len= %2, old = %3</translation>
    </message>
    <message>
        <source>data %1 skip bytes [%2, %3], missing %4 bytes</source>
        <translation>数据 %1 跳过字节 [%2, %3]，丢失 %4 字节</translation>
    </message>
    <message>
        <source>data %1 gap of %2 bytes too large to fill (at most %3), resync at position %4</source>
        <translation>数据 %1 缺口 %2 字节过大，无法填补（最多 %3），在位置 %4 处重新同步</translation>
    </message>
    <message>
        <source>data %1 write failed: %2</source>
        <translation>数据 %1 写入失败：%2</translation>
    </message>
</context>
<context>
    <name>VarLenRecordView</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Select Save Dir</source>
        <translation>选择保存目录</translation>
    </message>
    <message>
        <source>Start Record</source>
        <translation>开始录音</translation>
    </message>
    <message>
        <source>Stop Record</source>
        <translation>停止录音</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>清除日志</translation>
    </message>
    <message>
        <source>Select Dir</source>
        <translation>选择目录</translation>
    </message>
    <message>
        <source>automatic recording: no record file could be opened</source>
        <translation>自动录音：无法打开任何录音文件</translation>
    </message>
    <message>
        <source>automatic recording: no data arrived from the device</source>
        <translation>自动录音：未收到设备数据</translation>
    </message>
    <message>
        <source>automatic recording: %1</source>
        <translation>自动录音：%1</translation>
    </message>
    <message>
        <source>the device was lost after %1 s; nothing was recorded</source>
        <translation>设备在 %1 秒后断开；没有录到任何数据</translation>
    </message>
    <message>
        <source>the device was lost after %1 s; what arrived until then is in %2</source>
        <translation>设备在 %1 秒后断开；此前收到的数据保存在 %2</translation>
    </message>
</context>
<context>
    <name>WavMerge</name>
    <message>
        <source>failed to open file</source>
        <translation>打开文件失败</translation>
    </message>
    <message>
        <source>failed to open file %1, error %2</source>
        <translation>打开文件 %1 失败，错误 %2</translation>
    </message>
    <message>
        <source>failed to read file</source>
        <translation>读取文件失败</translation>
    </message>
    <message>
        <source>failed to read file %1, error %2</source>
        <translation>读取文件 %1 失败，错误 %2</translation>
    </message>
    <message>
        <source>failed to write file</source>
        <translation>写入文件失败</translation>
    </message>
    <message>
        <source>failed to write file %1, error %2</source>
        <translation>写入文件 %1 失败，错误 %2</translation>
    </message>
    <message>
        <source>ignore empty file: %1</source>
        <translation>忽略空文件：%1</translation>
    </message>
    <message>
        <source>wav file too large</source>
        <translation>WAV 文件过大</translation>
    </message>
    <message>
        <source>%1 bytes of samples do not fit in a wav file (at most %2)</source>
        <translation>%1 字节的采样数据超出 WAV 文件容量（最多 %2）</translation>
    </message>
    <message>
        <source>save file path</source>
        <translation>保存文件路径</translation>
    </message>
    <message>
        <source>the file is shorter than it was</source>
        <translation>文件比原来短</translation>
    </message>
    <message>
        <source>wav file saved to %1</source>
        <translation>WAV 文件已保存到 %1</translation>
    </message>
</context>
<context>
    <name>atk::AtkNodeParamEditDialog</name>
    <message>
        <source>Revert</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>Export Snap</source>
        <translation>导出快照</translation>
    </message>
    <message>
        <source>Import Snap</source>
        <translation>导入快照</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>no help document</source>
        <translation>没有帮助文档</translation>
    </message>
    <message>
        <source>document is under development</source>
        <translation>文档正在编写中</translation>
    </message>
    <message>
        <source>file not exists</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>document %1 not exists, check if your installation if complete</source>
        <translation>文档 %1 不存在，请检查安装是否完整</translation>
    </message>
    <message>
        <source>Failed to open help file</source>
        <translation>无法打开帮助文件</translation>
    </message>
    <message>
        <source>May be you don't have pdf reader installed</source>
        <translation>可能未安装 PDF 阅读器</translation>
    </message>
    <message>
        <source>failed to open file %1, error %2</source>
        <translation>打开文件 %1 失败，错误 %2</translation>
    </message>
    <message>
        <source>import snapshot successfully</source>
        <translation>快照导入成功</translation>
    </message>
    <message>
        <source>snapshot mismatched with current group</source>
        <translation>快照与当前参数组不匹配</translation>
    </message>
    <message>
        <source>snapshot size mismatched with current group</source>
        <translation>快照大小与当前组不一致</translation>
    </message>
</context>
<context>
    <name>ui::WdrcConfigView</name>
    <message>
        <source>Threshold</source>
        <translation>Threshold</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Ratio</source>
        <translation>Ratio</translation>
    </message>
    <message>
        <source>Expander</source>
        <translation>Expander</translation>
    </message>
    <message>
        <source>Limiter</source>
        <translation>Limiter</translation>
    </message>
    <message>
        <source>Compressor</source>
        <translation>Compressor</translation>
    </message>
    <message>
        <source>Neutral</source>
        <translation>Neutral</translation>
    </message>
    <message>
        <source>Inf</source>
        <translation>Inf</translation>
    </message>
</context>
</TS>
